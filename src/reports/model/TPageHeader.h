#pragma once

#include <algorithm>

namespace vmr::reports {

// The page set-up of a report, in twips. The defaults are RTF's: Letter, 1.25" left and
// right, 1" top and bottom, headers and footers 0.5" from the edge, tab stops every 0.5".
struct TPageHeader {
    int PageWidth = 12240;
    int PageHeight = 15840;
    bool Landscape = false;
    int LeftMargin = 1800;
    int RightMargin = 1800;
    int TopMargin = 1440;
    int BottomMargin = 1440;
    int MarginHeader = 720;
    int MarginFooter = 720;
    int DefaultTabstop = 720;

    // The paper's width as the page lies: in landscape, its longer side.
    int LaidWidth() const { return Landscape ? std::max(PageWidth, PageHeight) : PageWidth; }

    bool operator==(const TPageHeader&) const = default;
};

} // namespace vmr::reports
