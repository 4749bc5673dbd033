#pragma once

// The numbers the client raises. The first group carries the meaning the product's callers
// test; the second group is ours, for conditions the engines report otherwise.
namespace vmr::data::AdsErrorCodes {

inline constexpr int WrapperError = 1; // raised by the table wrapper itself
inline constexpr int RecordLocked = 5035; // another user or process holds the record lock
inline constexpr int ConnectionLost = 6624; // the PostgreSQL server cannot be reached any more
inline constexpr int TableNotFound = 7008; // table file or relation missing
inline constexpr int TableReadOnly = 7013; // table file (or its folder) cannot be written
inline constexpr int IndexOrIntegrity = 7038; // required index missing, or the file fails its check

inline constexpr int EngineError = 7200; // any other engine error: its own text follows
inline constexpr int Unsupported = 7201; // index expression, filter or option this client refuses
inline constexpr int NetworkFolder = 7202; // a local table folder on a network filesystem
inline constexpr int KeyViolation = 7203; // a unique index already holds the key
inline constexpr int TableInUse = 7204; // opened exclusively elsewhere, or open when exclusive is asked
inline constexpr int InvalidName = 7205; // a table, folder or field name outside the allowed pattern
inline constexpr int BadFieldValue = 7206; // a value that does not fit its field's type
inline constexpr int NotPositioned = 7207; // no current record (empty table, or a bookmark gone)

} // namespace vmr::data::AdsErrorCodes
