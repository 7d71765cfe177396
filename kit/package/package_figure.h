// The statement's figure: a centrally symmetric set of points beside a near miss, drawn
// in the plane for clarity, as the PDF that a LaTeX statement includes; byte for byte
// the same on every run. (A Markdown statement goes without: problemtools, the client
// of the version that has one, takes no SVG, and a PNG would need a rasterizer.)
#pragma once

#include <string>

namespace nolpkit {

// The figure as a one-page PDF: vector strokes and the standard Helvetica font, which
// every PDF reader has, so nothing is embedded.
std::string FigurePdf();

// Its caption, for the statement to put under it.
const char* FigureCaption();

}  // namespace nolpkit
