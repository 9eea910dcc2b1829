#include "ui/framework/Icons.h"

#include <QFile>
#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QSvgRenderer>

// The resource lives in a static library: nothing would pull it into the program unless asked.
static void initIconResource() {
    Q_INIT_RESOURCE(icons);
}

namespace pm::ui {

namespace {

QString pathOf(const std::string& name) {
    static const bool loaded = [] {
        initIconResource();
        return true;
    }();
    (void)loaded;
    return QStringLiteral(":/icons/%1.svg").arg(QString::fromStdString(name));
}

// The drawings use "currentColor" for every stroke and fill; each paint puts the palette's
// colour for the icon's mode in its place, so that a palette change shows at the next paint.
class PaletteSvgEngine : public QIconEngine {
public:
    explicit PaletteSvgEngine(QByteArray svg) : m_svg(std::move(svg)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        QByteArray coloured = m_svg;
        coloured.replace("currentColor", colourFor(mode).name().toLatin1());
        QSvgRenderer renderer(coloured);
        renderer.render(painter, rect);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap out(size);
        out.fill(Qt::transparent);
        QPainter painter(&out);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return out;
    }

    QIconEngine* clone() const override { return new PaletteSvgEngine(m_svg); }
    QString key() const override { return QStringLiteral("pm-palette-svg"); }

private:
    static QColor colourFor(QIcon::Mode mode) {
        const QPalette palette = QGuiApplication::palette();
        switch (mode) {
            case QIcon::Disabled:
                return palette.color(QPalette::Disabled, QPalette::ButtonText);
            case QIcon::Selected:
                return palette.color(QPalette::Active, QPalette::HighlightedText);
            default:
                return palette.color(QPalette::Active, QPalette::ButtonText);
        }
    }

    QByteArray m_svg;
};

}  // namespace

bool hasProgramIcon(const std::string& name) {
    return !name.empty() && QFile::exists(pathOf(name));
}

QIcon programIcon(const std::string& name) {
    QFile file(pathOf(name));
    if (name.empty() || !file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QIcon(new PaletteSvgEngine(file.readAll()));
}

}  // namespace pm::ui
