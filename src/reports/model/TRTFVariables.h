#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace vmr::reports {

// The named text variables a report stores ({\*\docvar {name}{value}}), in file order.
// Names are matched without regard to case and keep the case they were given.
class TRTFVariables {
public:
    using TEntry = QPair<QString, QString>;

    bool Contains(const QString& name) const;
    // The value of the variable, empty when it is absent.
    QString Value(const QString& name) const;
    // Sets the value, appending the variable when it is new.
    void Set(const QString& name, const QString& value);
    bool Remove(const QString& name);
    void Clear() { FEntries.clear(); }

    const QList<TEntry>& Entries() const { return FEntries; }
    qsizetype Count() const { return FEntries.size(); }
    bool IsEmpty() const { return FEntries.isEmpty(); }

    bool operator==(const TRTFVariables&) const = default;

private:
    qsizetype IndexOf(const QString& name) const;

    QList<TEntry> FEntries;
};

} // namespace vmr::reports
