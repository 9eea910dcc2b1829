# Sourced by the benchmarks of many large photographs: makes the first COUNT (the argument) of
# the generated 6000 x 4000 JPEG pictures in $DATA/pictures, numbered 0001.jpg on, once (later
# runs keep them). Four drawn sources, each made distinct per picture by a hue turn, so that the
# decoder sees photograph-sized files of varied detail. Needs DATA set.
make_photographs() {
  mkdir -p "$DATA/pictures"
  i=1
  while [ "$i" -le "$1" ]; do
    out="$DATA/pictures/$(printf %04d "$i").jpg"
    if [ ! -f "$out" ]; then
      case $((i % 4)) in
        0) source="mandelbrot=size=6000x4000:start_scale=2.5:maxiter=80" ;;
        1) source="testsrc2=size=6000x4000" ;;
        2) source="gradients=size=6000x4000:n=6:seed=$i" ;;
        *) source="cellauto=size=6000x4000:rule=$((i % 200 + 18))" ;;
      esac
      ffmpeg -loglevel error -y -f lavfi -i "$source" -frames:v 1 -vf "hue=h=$((i * 37 % 360))" \
        -q:v 3 "$out"
    fi
    i=$((i + 1))
  done
}
