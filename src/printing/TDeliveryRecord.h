#pragma once

#include "data/TPrintJournal.h"
#include "print/JobFollowUp.h"

#include <QList>
#include <QString>
#include <functional>

namespace vmr::printing {

// The journal's record of one report sent to one printer, from before its jobs are sent to
// their outcome. Does nothing without a journal.
class TDeliveryRecord {
public:
    // The report's content hash is read here, before anything is sent.
    TDeliveryRecord(
        const QString& path, const QString& printer, const QString& tray1, const QString& tray2, int copies);

    const QByteArray& Hash() const { return FDelivery.Hash; }

    // Runs send, which sets the page count, and records its jobs, or its failure (which is
    // raised on).
    QList<int> Send(const std::function<QList<int>(int& pages)>& send);
    void Finished(const print::TFollowResult& result);

private:
    data::TDelivery FDelivery;
    qint64 FId = 0;
};

} // namespace vmr::printing
