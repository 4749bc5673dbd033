#pragma once

#include "TWPTextWriter.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace vmr::reports {

// The list of writer classes a save can choose by class name. The plain-text writers
// TWPVmrWriter and TWPVmrWriterSR are in it from the start.
class TReportWriters {
public:
    using TFactory = std::function<std::unique_ptr<TWPTextWriter>()>;

    // Replaces a writer registered under the same name (letter case ignored).
    static void Register(const QString& className, TFactory factory);
    // nullptr when no writer of that name is registered.
    static std::unique_ptr<TWPTextWriter> Create(const QString& className);
    static QStringList Names();
};

} // namespace vmr::reports
