#pragma once

#include "KvResult.h"

#include <QSqlDatabase>

// Lock of a comparison criterion while procedures use it: the criterion row
// and all its details carry ILOCKED = 1, so the other programs of the suite
// leave a criterion in use alone. db is the connection to write on (default:
// the global one, which also joins a post in progress on it).

// Locks the criterion and its details; call it after a procedure with that
// criterion was inserted.
KvStatus BloccaCriterio(int iCrcId, QSqlDatabase db = QSqlDatabase());

// Frees the criterion and its details when no procedure uses it any more;
// call it after a procedure with that criterion was deleted. Procedures of
// every institute and year count, as the lock is read by the whole suite:
// a criterion still used by another year's procedure stays locked.
KvStatus SbloccaCriterio(int iCrcId, QSqlDatabase db = QSqlDatabase());
