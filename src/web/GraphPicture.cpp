/*
 * Draws the graph bands into an in-memory SVG, using the same GraphPainter and style as the
 * screen, on a white background covering the whole size. It then wraps that SVG as a base64 data:
 * address.
 */
#include "web/GraphPicture.h"
#include "menu/GraphPainter.h"
#include <QBuffer>
#include <QPainter>
#include <QSvgGenerator>

QByteArray GraphPicture::Svg(const std::vector<GraphBand>& bands, const QSizeF& size)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size.toSize());
    svg.setViewBox(QRectF(QPointF(0, 0), size));
    svg.setTitle(QStringLiteral("グラフ"));
    {
        QPainter painter(&svg);
        painter.fillRect(QRectF(QPointF(0, 0), size), Qt::white);
        const GraphPainter::Style style = GraphPainter::ScreenStyle(1);
        for (const GraphBand& band : bands)
            GraphPainter::Paint(painter, QRectF(QPointF(0, 0), size), band, style);
    }
    return buffer.data();
}

QString GraphPicture::DataUrl(const std::vector<GraphBand>& bands, const QSizeF& size)
{
    return QStringLiteral("data:image/svg+xml;base64,") + QString::fromLatin1(Svg(bands, size).toBase64());
}
