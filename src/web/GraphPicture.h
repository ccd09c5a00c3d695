#pragma once
#include "menu/GraphBand.h"
#include <QByteArray>
#include <QSizeF>
#include <vector>

// The time graph's page as an SVG picture for the browsers, drawn by the painter that draws it on
// the PCs' screens and on paper.
class GraphPicture {
public:
    // `size` is the page's in screen pixels, the bands placed on it.
    static QByteArray Svg(const std::vector<GraphBand>& bands, const QSizeF& size);
    // The same as a data: address an <img> shows.
    static QString DataUrl(const std::vector<GraphBand>& bands, const QSizeF& size);
};
