#include "TReaderRun.h"

#include "reports/model/DocumentProperties.h"
#include "reports/text/CodePages.h"

namespace vmr::reports::reader {

// Picture and shape sizes.
void TReaderRun::PictureWord(const QByteArray&, TWord id, bool, int param)
{
    TState& state = Top();
    switch (id) {
    case TWord::PngBlip:
    case TWord::JpegBlip:
    case TWord::EmfBlip:
    case TWord::WMetafile:
    case TWord::MacPict:
    case TWord::DibitMap:
    case TWord::WBitmap:
        if (state.Dest == TDest::Picture)
            FPicture.Type = id;
        break;
    case TWord::PicW:
        FPicture.PicW = Clamp(param, 0, 100000);
        break;
    case TWord::PicH:
        FPicture.PicH = Clamp(param, 0, 100000);
        break;
    case TWord::PicWGoal:
        FPicture.GoalW = Clamp(param, 0, 100000);
        break;
    case TWord::PicHGoal:
        FPicture.GoalH = Clamp(param, 0, 100000);
        break;
    case TWord::PicScaleX:
        FPicture.ScaleX = Clamp(param, 1, 1000);
        break;
    case TWord::PicScaleY:
        FPicture.ScaleY = Clamp(param, 1, 1000);
        break;
    case TWord::ShpLeft:
        FShape.Left = Clamp(param, -1000000, 1000000);
        break;
    case TWord::ShpTop:
        FShape.Top = Clamp(param, -1000000, 1000000);
        break;
    case TWord::ShpRight:
        FShape.Right = Clamp(param, -1000000, 1000000);
        break;
    case TWord::ShpBottom:
        FShape.Bottom = Clamp(param, -1000000, 1000000);
        break;
    default:
        break;
    }
}

} // namespace vmr::reports::reader
