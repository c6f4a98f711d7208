#pragma once

#include <QString>

// A row another clerk's open transaction is writing at the same moment: the
// engine refuses the second write ("deadlock", "update conflicts with
// concurrent update", "lock conflict on no wait transaction"). The clerk is
// told in Italian; the engine's text stays as the failure's detail, for code
// that runs the work again on such a conflict, and is not shown.

// True when an engine text says a write met another transaction's lock.
bool KvIsLockConflict(const QString& engineText);
// The message for the user: nothing was written, try again shortly.
QString KvLockConflictText();
