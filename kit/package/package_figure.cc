// One list of marks (strokes, points, labels) in a frame of points with y upwards,
// written out as PDF drawing operators.
#include "package/package_figure.h"

#include <cstdio>
#include <vector>

namespace nolpkit {

namespace {

constexpr double Width = 360;
constexpr double Height = 170;
constexpr double Dot = 3.2;  // a point's radius

enum class MarkKind { Line, DashedLine, Point, Missing, Centre, Label };

struct Mark {
  MarkKind kind;
  double x1, y1, x2, y2;  // a line's ends; a point, centre or label at (x1, y1)
  const char* text;       // a label's, centred on x1
};

struct Offset {
  double x, y;
};

// Three pairs about a centre; in the near miss the last point is moved off its place.
const Offset Pairs[] = {{-62, -28}, {-22, 48}, {-70, 22}};

std::vector<Mark> Marks() {
  std::vector<Mark> marks;
  for (int panel = 0; panel < 2; ++panel) {
    const double cx = panel == 0 ? 90 : 270;
    const double cy = 92;
    for (int i = 0; i < 3; ++i) {
      const Offset p = Pairs[i];
      const bool moved = panel == 1 && i == 2;
      marks.push_back({MarkKind::DashedLine, cx + p.x, cy + p.y, cx - p.x, cy - p.y, nullptr});
      marks.push_back({MarkKind::Point, cx + p.x, cy + p.y, 0, 0, nullptr});
      if (moved) {
        // Where its partner would have to be, and where it is.
        marks.push_back({MarkKind::Missing, cx - p.x, cy - p.y, 0, 0, nullptr});
        marks.push_back({MarkKind::Line, cx - p.x, cy - p.y, cx - p.x + 4, cy - p.y - 22, nullptr});
        marks.push_back({MarkKind::Point, cx - p.x + 4, cy - p.y - 22, 0, 0, nullptr});
      } else {
        marks.push_back({MarkKind::Point, cx - p.x, cy - p.y, 0, 0, nullptr});
      }
    }
    marks.push_back({MarkKind::Centre, cx, cy, 0, 0, nullptr});
    // Between the lines through the centre, above it.
    marks.push_back({MarkKind::Label, cx + 5, cy + 11, 0, 0, "c"});
    marks.push_back(
        {MarkKind::Label, cx, 14, 0, 0, panel == 0 ? "symmetric: YES" : "one point moved: NO"});
  }
  return marks;
}

std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", v);
  return text;
}

}  // namespace

const char* FigureCaption() {
  return "Left: each point's reflection through the centre c is a point of the set. Right: "
         "one point moved, and its partner's place (the ring) is empty.";
}

std::string FigurePdf() {
  // A circle as four Bezier arcs.
  auto circle = [](double x, double y, double r) {
    const double k = 0.5523 * r;
    auto p = [](double a, double b) { return Number(a) + " " + Number(b) + " "; };
    return p(x + r, y) + "m " + p(x + r, y + k) + p(x + k, y + r) + p(x, y + r) + "c " +
           p(x - k, y + r) + p(x - r, y + k) + p(x - r, y) + "c " + p(x - r, y - k) +
           p(x - k, y - r) + p(x, y - r) + "c " + p(x + k, y - r) + p(x + r, y - k) + p(x + r, y) +
           "c ";
  };
  std::string draw = "1 1 1 rg 0 0 " + Number(Width) + " " + Number(Height) + " re f 0 g 0 G\n";
  for (const Mark& m : Marks()) {
    switch (m.kind) {
      case MarkKind::Line:
      case MarkKind::DashedLine:
        draw += std::string(m.kind == MarkKind::DashedLine ? "[3 3] 0 d" : "[] 0 d") + " 0.8 w " +
                Number(m.x1) + " " + Number(m.y1) + " m " + Number(m.x2) + " " + Number(m.y2) +
                " l S\n";
        break;
      case MarkKind::Point:
        draw += circle(m.x1, m.y1, Dot) + "f\n";
        break;
      case MarkKind::Missing:
        draw += "[] 0 d 1 w 1 g " + circle(m.x1, m.y1, Dot) + "b 0 g\n";
        break;
      case MarkKind::Centre:
        draw += "[] 0 d 1.2 w " + Number(m.x1 - 4) + " " + Number(m.y1 - 4) + " m " +
                Number(m.x1 + 4) + " " + Number(m.y1 + 4) + " l " + Number(m.x1 - 4) + " " +
                Number(m.y1 + 4) + " m " + Number(m.x1 + 4) + " " + Number(m.y1 - 4) + " l S\n";
        break;
      case MarkKind::Label: {
        // Helvetica's letters average a little over half the font size: near enough to
        // centre a short label.
        const std::string text = m.text;
        const double x = m.x1 - 0.27 * 12 * static_cast<double>(text.size());
        draw += "BT /F1 12 Tf " + Number(x) + " " + Number(m.y1 - 4) + " Td (" + text + ") Tj ET\n";
        break;
      }
    }
  }
  const std::string objects[] = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + Number(Width) + " " + Number(Height) +
          "] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + std::to_string(draw.size()) + " >>\nstream\n" + draw + "endstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  };
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  int number = 1;
  for (const std::string& o : objects) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(number++) + " 0 obj\n" + o + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t at : offsets) {
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", at);
    pdf += entry;
  }
  pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

}  // namespace nolpkit
