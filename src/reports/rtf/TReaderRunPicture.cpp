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
            FPicturesRead.Picture.Type = id;
        break;
    case TWord::PicW:
        FPicturesRead.Picture.PicW = Clamp(param, 0, 100000);
        break;
    case TWord::PicH:
        FPicturesRead.Picture.PicH = Clamp(param, 0, 100000);
        break;
    case TWord::PicWGoal:
        FPicturesRead.Picture.GoalW = Clamp(param, 0, 100000);
        break;
    case TWord::PicHGoal:
        FPicturesRead.Picture.GoalH = Clamp(param, 0, 100000);
        break;
    case TWord::PicScaleX:
        FPicturesRead.Picture.ScaleX = Clamp(param, 1, 1000);
        break;
    case TWord::PicScaleY:
        FPicturesRead.Picture.ScaleY = Clamp(param, 1, 1000);
        break;
    case TWord::ShpLeft:
        FPicturesRead.Shape.Left = Clamp(param, -1000000, 1000000);
        break;
    case TWord::ShpTop:
        FPicturesRead.Shape.Top = Clamp(param, -1000000, 1000000);
        break;
    case TWord::ShpRight:
        FPicturesRead.Shape.Right = Clamp(param, -1000000, 1000000);
        break;
    case TWord::ShpBottom:
        FPicturesRead.Shape.Bottom = Clamp(param, -1000000, 1000000);
        break;
    default:
        break;
    }
}

} // namespace vmr::reports::reader
