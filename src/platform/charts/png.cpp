/*
 * Draws a chart off screen and saves it as a PNG. The chart is placed in a graphics scene, the
 * scene is painted into an image in memory, and the image goes to disk through a file that
 * replaces its target only on commit. An application object must exist before the first chart is
 * made.
 */
#include "platform/charts/png.h"

#include "platform/charts/charts.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <memory>

namespace tessaly::platform::charts {

namespace {

// The command line has no application object of its own: the charts need one (their items are
// widgets of a graphics scene). It lives to the end of the process.
void EnsureApplication()
{
    if (QCoreApplication::instance())
        return;
    // Qt reads the variable while QApplication is constructed, so it has to be set first.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to argc and argv, which must therefore live as long as it
    // does; hence the statics.
    static int argc = 1;
    static char name[] = "zephrin-charts";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QApplication> application = std::make_unique<QApplication>(argc, argv);
}

} // namespace

std::string WritePng(ChartKind kind, const ChartData& data, const std::string& path, int width, int height)
{
    if (width < 16 || height < 16 || width > 10000 || height > 10000)
        return "the picture's size must be between 16 and 10000 pixels each way";
    EnsureApplication();
    // An application that already existed may be a plain QCoreApplication, which cannot support
    // graphics widgets.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return "the charts need a widget application (QApplication)";

    QGraphicsScene scene;
    QChart* chart = MakeChart(kind, data);
    scene.addItem(chart); // the scene owns it from here
    chart->setGeometry(QRectF(0, 0, width, height));
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels.
    image.fill(Qt::white);
    {
        // The block ends the painter before the image is encoded.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        scene.render(&painter, QRectF(0, 0, width, height), QRectF(0, 0, width, height));
    }
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly))
        return "cannot write " + path + ": " + file.errorString().toStdString();
    if (!image.save(&file, "PNG")) {
        file.cancelWriting();
        return "cannot encode the picture for " + path;
    }
    if (!file.commit())
        return "cannot write " + path + ": " + file.errorString().toStdString();
    return {};
}

} // namespace tessaly::platform::charts
