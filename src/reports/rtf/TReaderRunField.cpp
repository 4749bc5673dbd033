#include "TReaderRun.h"

#include "reports/model/DocumentProperties.h"
#include "reports/text/CodePages.h"

namespace vmr::reports::reader {

// Form fields.
void TReaderRun::FieldWord(const QByteArray&, TWord id, bool, int param)
{
    TState& state = Top();
    switch (id) {
    case TWord::FfType:
        if (state.Dest == TDest::FormField)
            FFieldsRead.Fields[state.Field].Form = param == 1 ? TFormType::CheckBox
                : param == 2                                  ? TFormType::DropDown
                                                              : TFormType::Text;
        break;
    case TWord::FfRes:
        if (state.Dest == TDest::FormField)
            FFieldsRead.Fields[state.Field].Result = Clamp(param, 0, 25);
        break;
    case TWord::FfDefRes:
        if (state.Dest == TDest::FormField)
            FFieldsRead.Fields[state.Field].Default = Clamp(param, 0, 25);
        break;

    default:
        break;
    }
}

} // namespace vmr::reports::reader
