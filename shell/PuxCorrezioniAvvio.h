#pragma once

#include "KvResult.h"

#include <QStringList>

// The data fix-ups run at every start of the program, in order: supplier of
// DURC codes, missing procedure numbers, the one-time move of procedures
// into the publication data, publication records without institute, the
// province of the main seat (into the working context), and the 2019 coding
// of the choice of contractor. The first failing step stops the rest; its
// failure is returned. avvisi, when given, receives the lines of a warning
// the start shows the user (procedures whose number is not made of digits,
// which no fix-up can renumber).
KvStatus PuxCorrezioniAvvio(QStringList* avvisi = nullptr);

// The single steps, for tests and for running one on its own.
namespace PuxCorrezioni {
KvStatus FornitoreDurc();
// Blank numbers get the next number of their institute and year; numbers
// that are not made of digits are left alone and do not count.
KvStatus NumeriPreventivi();
// One Italian line for each procedure whose number is not made of digits.
KvResult<QStringList> NumeriNonUtilizzabili();
KvStatus MigrazioneAvcp();  // runs only while row 30001 has no mark
KvStatus IstitutoAvcp();
KvStatus Provincia();
KvStatus SceltaContraente2019();
}  // namespace PuxCorrezioni
