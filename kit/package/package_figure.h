// The statement's figure: a centrally symmetric set of points beside a near miss, drawn
// in the plane for clarity, as the SVG that a Markdown statement takes and the PDF that
// a LaTeX one includes. The same drawing in both, byte for byte the same on every run.
#pragma once

#include <string>

namespace nolpkit {

// The figure as an SVG document: no script, nothing fetched from elsewhere.
std::string FigureSvg();

// The figure as a one-page PDF: vector strokes and the standard Helvetica font, which
// every PDF reader has, so nothing is embedded.
std::string FigurePdf();

// Its caption, for the statement to put under it.
const char* FigureCaption();

}  // namespace nolpkit
