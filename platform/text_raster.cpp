/*
 * Draws one line of text with a font loaded from a file's bytes and returns its ink values. Glyphs
 * are placed one after another by their advances, painted black on a white grey-scale image, and
 * the image is then inverted into the picture. A size of zero or less, an unreadable file or an
 * invalid font gives an empty picture.
 */
#include "platform/text_raster.h"

#include <QFile>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <cmath>

namespace ly {

GreyPicture RasterizeText(const std::string& fontFile, double pixels, std::string_view text, int margin,
                          double shift) {
    GreyPicture picture;
    QFile file(QString::fromStdString(fontFile));
    if (pixels <= 0 || !file.open(QIODevice::ReadOnly)) return picture;
    const QRawFont font(file.readAll(), pixels, QFont::PreferNoHinting);
    if (!font.isValid()) return picture;
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const QList<quint32> glyphs = font.glyphIndexesForString(s);
    const QList<QPointF> advances = font.advancesForGlyphIndexes(glyphs);
    QList<QPointF> positions;
    // Each glyph starts where the advances before it end: advances 10, 12 and 8 give positions 0,
    // 10 and 22, and x ends at 30.
    double x = 0;
    for (const QPointF& a : advances) {
        positions.push_back(QPointF(x, 0));
        x += a.x();
    }
    const double ascent = font.ascent(), descent = font.descent();
    // The extra half em leaves a quarter em before the text, added when drawing, and the rest
    // after it.
    picture.width = static_cast<int>(std::ceil(x + std::abs(shift) + pixels * 0.5)) + 2 * margin;
    picture.height = static_cast<int>(std::ceil(ascent + descent)) + 2 * margin;
    QImage image(picture.width, picture.height, QImage::Format_Grayscale8);
    image.fill(255);
    {
        // The painter's scope ends before the rows are read, so painting is finished by then.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QGlyphRun run;
        run.setRawFont(font);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        painter.setPen(Qt::black);
        painter.drawGlyphRun(QPointF(margin + shift + pixels * 0.25, margin + ascent), run);
    }
    picture.ink.resize(static_cast<size_t>(picture.width) * picture.height);
    for (int y = 0; y < picture.height; ++y) {
        // Rows are fetched one at a time because QImage pads them to a multiple of four bytes.
        const uchar* row = image.constScanLine(y);
        for (int c = 0; c < picture.width; ++c)
            picture.ink[static_cast<size_t>(y) * picture.width + c] = 255 - row[c];
    }
    return picture;
}

}  // namespace ly
