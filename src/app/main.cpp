#include "app/TStartupScope.h"
#include "data/TPrintJournal.h"
#include "printing/PrintChecks.h"
#include "ui/TFormQVPrint.h"
#include "ui/TVmrApplication.h"
#include "ui/TWidgetUserInterface.h"
#include "ui/TfrmAbout.h"

int main(int argc, char* argv[])
{
    vmr::ui::TVmrApplication app(argc, argv);
    vmr::ui::TWidgetUserInterface userInterface;
    const vmr::app::TStartupScope startUp;
    const auto journal = vmr::data::TPrintJournal::OpenForUser();
    vmr::data::SetPrintJournal(journal.get());
    vmr::printing::FollowUpJournal();

    vmr::ui::TFormQVPrint mainWindow(vmr::ui::TFormQVPrint::RootFromParameters(app.arguments().mid(1)));
    vmr::ui::TfrmAbout about(&mainWindow);
    mainWindow.SetAboutWindow(&about);
    mainWindow.show();
    return app.exec();
}
