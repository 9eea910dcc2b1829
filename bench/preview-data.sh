# Sourced by the benchmarks that edit and play a show of large photographs: four 6000x4000 JPEG
# pictures and a sound in $DATA (made once), and a 1080p show of them, 6 s a scene, at
# $DATA/show.mzp. Needs BUILD and DATA set.
mkdir -p "$DATA"
i=1
for source in "testsrc2=size=6000x4000" "mandelbrot=size=6000x4000:start_scale=2.5:maxiter=80" \
              "gradients=size=6000x4000:n=6:seed=3" "cellauto=size=6000x4000:rule=30"; do
  out="$DATA/p$i.jpg"
  [ -f "$out" ] || ffmpeg -loglevel error -y -f lavfi -i "$source" -frames:v 1 "$out"
  i=$((i + 1))
done
[ -f "$DATA/sound.wav" ] || ffmpeg -loglevel error -y -f lavfi -i "sine=frequency=440:duration=25" \
  -ac 2 "$DATA/sound.wav"
"$BUILD/pictomove" new -o "$DATA/show.mzp" --link --length 6 --overlap 1 --size 1920x1080 \
  --audio "$DATA/sound.wav" "$DATA"/p1.jpg "$DATA"/p2.jpg "$DATA"/p3.jpg "$DATA"/p4.jpg >/dev/null
