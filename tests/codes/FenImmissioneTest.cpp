/*
 * Drives the CIG code window (TfrFenCCD over TdmFenCCD) as a clerk would, then reads the database
 * back with Scalar to check the stored value as exact text. A case first calls nuovoCig to start
 * an insert with the required fields filled, types the value under test, and triggers xacPost. It
 * then checks the messages collected by KvMessageScript, the dataset state, the stored value and
 * what the detail and grid show. A refused save leaves the dataset in Insert, so the test triggers
 * xacCancel before the next case. Every window or dialog is given SetTipo(CcdCig) before it is
 * opened.
 */
#include "FenCodiciFixture.h"
#include "FenFCCD.h"
#include "FenMCCD.h"
#include "FenRCCD.h"
#include "KvCollectionModel.h"
#include "KvDbControls.h"
#include "TKvDBGrid.h"

#include <gtest/gtest.h>

#include <QPushButton>

// What a clerk types into the fields of a code, and what the database then
// holds, read back as exact text.

namespace {

// Starts a new record and fills the code, the assignment date and the description, so that only
// the field a test types afterwards decides whether the post is accepted.
void nuovoCig(TfrFenCCD& f, const QString& codice) {
  f.xacInsert->trigger();
  PuxTestInput::retype(f.xdeCodice, codice);
  PuxTestInput::retype(f.xddDataAssegn->LineEdit(), QStringLiteral("15/03/2026"));
  riscriviMemo(f.xdmDescrizione, QStringLiteral("Fornitura"));
}

}  // namespace

TEST_F(Codici, AnAmountIsStoredExactlyAsTypedOrRefusedNamingTheField) {
  // These are the three refusal texts, compared whole; the tag in each case's messaggio picks one
  // of them.
  const QString nonNumero = QStringLiteral("Attenzione!\nIl valore del campo 'Importo' non è un numero valido.");
  const QString grande = QStringLiteral("Attenzione!\nIl valore del campo 'Importo' è troppo grande.");
  const QString decimali = QStringLiteral("Attenzione!\nIl campo 'Importo' ammette al massimo 2 decimali.");
  const struct {
    const char* digitato;
    const char* salvato;    // CAST(FCCDIMPORTO AS VARCHAR); empty when refused, "NULL" for no value
    const char* messaggio;  // the refusal
    const char* mostrato;   // the detail after the save, as the grid shows it
  } casi[] = {
      {"1.234,56", "1234.560000", nullptr, "1.234,56"},
      {"1234,56", "1234.560000", nullptr, "1.234,56"},
      {"-5", "-5.000000", nullptr, "-5,00"},
      {"0,5", "0.500000", nullptr, "0,50"},
      {",5", "0.500000", nullptr, "0,50"},
      {"1.234", "1234.000000", nullptr, "1.234,00"},  // the dot groups thousands
      {"12,50", "12.500000", nullptr, "12,50"},
      {"0,1", "0.100000", nullptr, "0,10"},
      // Past what a double scaled by a million holds exactly.
      {"999.999.999.999,99", "999999999999.990000", nullptr, "999.999.999.999,99"},
      {"20000000000,07", "20000000000.070000", nullptr, "20.000.000.000,07"},
      {"", "NULL", nullptr, ""},
      {"1e9", "", "nonNumero", nullptr},
      {"12a", "", "nonNumero", nullptr},
      {"1,2,3", "", "nonNumero", nullptr},
      {"1.23.4", "", "nonNumero", nullptr},  // misgrouped thousands
      {"12.5", "", "nonNumero", nullptr},    // the point is not the decimal separator
      {"1 234", "", "nonNumero", nullptr},
      {"99999999999999999999", "", "grande", nullptr},
      {"1.000.000.000.000", "", "grande", nullptr},  // NUMERIC(18,6) keeps twelve integer digits
      {"12,345678", "", "decimali", nullptr},
      {"12,345", "", "decimali", nullptr},
  };
  TdmFenCCD dm;
  TfrFenCCD f(dm);
  f.SetTipo(CcdCig);
  ASSERT_TRUE(f.Apri());
  // Gives each case its own code (N1, N2, …), so the query reads only that case's row and never a
  // value left by an earlier case.
  int n = 0;
  for (const auto& c : casi) {
    const QString digitato = QString::fromUtf8(c.digitato);
    SCOPED_TRACE(c.digitato);
    // Without the increment every case would look up the same SCCDCODICE, and a refused case could
    // find the row a previous case saved.
    const QString codice = QStringLiteral("N%1").arg(++n);
    nuovoCig(f, codice);
    PuxTestInput::retype(f.xdnImporto, digitato);
    KvMessageScript::Clear();
    f.xacPost->trigger();
    // The inner COALESCE turns a stored null amount into 'NULL'; MAX over no rows gives null,
    // which the outer COALESCE turns into ''. So "" means no row was saved, and "NULL" means a row
    // with no amount, as the case typed "" shows.
    const QString salvato =
        Scalar(QStringLiteral("SELECT COALESCE(MAX(COALESCE(CAST(FCCDIMPORTO AS VARCHAR(40)), 'NULL')), '') "
                              "FROM TCCD_CIGCUPDURC WHERE SCCDCODICE = '%1'")
                   .arg(codice))
            .toString();
    if (c.messaggio) {
      // Maps the case's tag to the expected text; any tag other than "grande" or "decimali" means
      // the not-a-number message.
      const QString atteso = QLatin1String(c.messaggio) == QLatin1String("grande")     ? grande
                             : QLatin1String(c.messaggio) == QLatin1String("decimali") ? decimali
                                                                                       : nonNumero;
      EXPECT_EQ(KvMessageScript::Texts(), QStringList{atteso});
      EXPECT_EQ(salvato, QString());
      // A refused post keeps the record in Insert, so the clerk can correct the value instead of
      // losing it.
      EXPECT_EQ(f.xdsMain->State(), KvState::Insert);
      EXPECT_EQ(f.xdnImporto->text(), digitato);  // never cut or rewritten
      // Discards the unsaved record so the next nuovoCig starts a fresh insert rather than one
      // layered on this record.
      f.xacCancel->trigger();
      continue;
    }
    EXPECT_TRUE(KvMessageScript::Texts().isEmpty()) << KvMessageScript::Texts().join('|').toStdString();
    EXPECT_EQ(salvato, QString::fromLatin1(c.salvato));
    // Moves the current record to the saved code, so the detail and the grid row show the value
    // just stored.
    ASSERT_TRUE(f.dm->xqcCCD->Locate(QStringLiteral("SCCDCODICE"), codice));
    EXPECT_EQ(f.xdnImporto->text(), QString::fromUtf8(c.mostrato));
    const int colonna = f.grFrame->Model()->ColumnOfField(QStringLiteral("FCCDIMPORTO"));
    // The grid cell in the current record's row must show the same text as the detail field, for
    // example "1.234,56" in both for "1234,56" typed.
    EXPECT_EQ(f.grFrame->Model()->index(f.dm->xqcCCD->RecNo(), colonna).data().toString(), f.xdnImporto->text());
  }
}

// Both an impossible day, such as 31 February, and an all-zero date give the same invalid-date
// message, whether or not the field is required. Only an empty required date gives the
// must-have-a-value message.
TEST_F(Codici, AnImpossibleDateIsNamedAsSuchRequiredOrNot) {
  const QString nonValida = QStringLiteral("Attenzione!\nLa data immessa non è una data valida.");
  const struct {
    const char* assegnazione;
    const char* scadenza;
    QString messaggio;
  } casi[] = {
      {"31/02/2025", "", nonValida},
      {"00/00/0000", "", nonValida},
      {"15/03/2026", "31/02/2025", nonValida},
      {"15/03/2026", "00/00/0000", nonValida},
      {"", "31/12/2026", QStringLiteral("Il campo 'Data Assegnazione' deve avere un valore.")},
  };
  TdmFenCCD dm;
  TfrFenCCD f(dm);
  f.SetTipo(CcdCig);
  ASSERT_TRUE(f.Apri());
  // Row count before the cases; comparing against it at the end proves that no refused case left a
  // row.
  const int prima = Scalar("SELECT COUNT(*) FROM TCCD_CIGCUPDURC").toInt();
  for (const auto& c : casi) {
    SCOPED_TRACE(c.assegnazione + std::string(" ") + c.scadenza);
    // Every case reuses code DATA1, which works only because none of them is saved.
    nuovoCig(f, QStringLiteral("DATA1"));
    PuxTestInput::retype(f.xddDataAssegn->LineEdit(), QString::fromLatin1(c.assegnazione));
    PuxTestInput::retype(f.xddDataScad->LineEdit(), QString::fromLatin1(c.scadenza));
    KvMessageScript::Clear();
    f.xacPost->trigger();
    EXPECT_EQ(KvMessageScript::Texts(), QStringList{c.messaggio});
    EXPECT_EQ(f.xdsMain->State(), KvState::Insert);
    f.xacCancel->trigger();
  }
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TCCD_CIGCUPDURC").toInt(), prima);

  // The code dialog's OK saves the code being typed: the same message, and
  // the dialog stays open.
  TfmFenCCD d;
  d.SetTipo(CcdCig);
  ASSERT_TRUE(d.ApriLista());
  int scelto = 0;
  // Counts accepted signals; a count of zero after OK proves that the dialog did not close on a
  // refused save.
  QObject::connect(&d, &QDialog::accepted, &d, [&] { ++scelto; });
  // The dialog holds its own frame, so the same helper fills the code typed inside it.
  nuovoCig(*d.frFenCCD, QStringLiteral("DATA2"));
  PuxTestInput::retype(d.frFenCCD->xddDataAssegn->LineEdit(), QStringLiteral("31/02/2025"));
  KvMessageScript::Clear();
  d.OkButton()->click();
  EXPECT_EQ(KvMessageScript::Texts(), QStringList{nonValida});
  EXPECT_EQ(scelto, 0);
  EXPECT_EQ(d.frFenCCD->xdsMain->State(), KvState::Insert);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TCCD_CIGCUPDURC").toInt(), prima);
}

TEST_F(Codici, TextFieldsStopAtTheLengthOfTheirColumn) {
  TdmFenCCD dm;
  TfrFenCCD f(dm);
  f.SetTipo(CcdCig);
  ASSERT_TRUE(f.Apri());
  // The code is typed with 60 characters; the edit keeps only the first 50, the length of its
  // column.
  nuovoCig(f, QString(60, QLatin1Char('C')));
  EXPECT_EQ(f.xdeCodice->text(), QString(50, QLatin1Char('C')));
  // The description is filled to 990 characters, then typing 20 more adds only 10, which stops it
  // at 1000.
  riscriviMemo(f.xdmDescrizione, QString(990, QLatin1Char('d')));
  PuxTestInput::type(f.xdmDescrizione, QString(20, QLatin1Char('e')));
  EXPECT_EQ(f.xdmDescrizione->toPlainText(), QString(990, QLatin1Char('d')) + QString(10, QLatin1Char('e')));
  f.xacPost->trigger();
  EXPECT_TRUE(KvMessageScript::Texts().isEmpty()) << KvMessageScript::Texts().join('|').toStdString();
  // STARTING WITH finds the row by its code prefix; the lengths are joined into one string, so a
  // single comparison checks both columns (50|1000).
  EXPECT_EQ(Scalar("SELECT CHAR_LENGTH(SCCDCODICE) || '|' || CHAR_LENGTH(SCCDLDESC) FROM TCCD_CIGCUPDURC "
                   "WHERE SCCDCODICE STARTING WITH 'CCCC'")
                .toString(),
            QStringLiteral("50|1000"));
}

namespace {

// Another clerk changed the description of the code after this window read
// it: the save here is refused, naming the change, and the window shows the
// description stored now; typed again, it is saved.
TEST_F(Codici, ASaveOverAnotherClerksChangeIsRefusedAndTheCodeReadAgain) {
  // Another clerk changes the description while this window still holds "Fornitura". The next post
  // is refused with a message that names the field and its old and new values. The record is then
  // read again, and a second post is accepted.
  TdmFenCCD dm;
  TfrFenCCD f(dm);
  f.SetTipo(CcdCig);
  ASSERT_TRUE(f.Apri());
  nuovoCig(f, QStringLiteral("ZA1"));
  f.xacPost->trigger();
  ASSERT_TRUE(KvMessageScript::Texts().isEmpty()) << KvMessageScript::Texts().join('|').toStdString();
  // Writes straight to the table, behind the window, as another clerk's save would.
  Exec(QStringLiteral("UPDATE TCCD_CIGCUPDURC SET SCCDLDESC = 'Fornitura di toner' WHERE SCCDCODICE = 'ZA1'"));

  riscriviMemo(f.xdmDescrizione, QStringLiteral("Fornitura di carta"));
  f.xacPost->trigger();
  const QString testi = KvMessageScript::Texts().join('|');
  EXPECT_TRUE(testi.contains(QStringLiteral("modificato da un altro utente"))) << testi.toStdString();
  // The message names the field, the value this window had read and the value stored now.
  EXPECT_TRUE(testi.contains(QStringLiteral("Descrizione: da «Fornitura» a «Fornitura di toner»"))) << testi.toStdString();
  // Browse, not Edit: the clerk's change is dropped and the record shows what is stored.
  EXPECT_EQ(f.xdsMain->State(), KvState::Browse);
  EXPECT_EQ(f.xdmDescrizione->toPlainText(), QStringLiteral("Fornitura di toner"));
  EXPECT_EQ(Scalar("SELECT SCCDLDESC FROM TCCD_CIGCUPDURC WHERE SCCDCODICE = 'ZA1'").toString(),
            QStringLiteral("Fornitura di toner"));

  // Cleared so that only the second post's messages are checked.
  KvMessageScript::Clear();
  riscriviMemo(f.xdmDescrizione, QStringLiteral("Fornitura di carta e toner"));
  // Accepted now, because the window holds the description stored now.
  f.xacPost->trigger();
  EXPECT_TRUE(KvMessageScript::Texts().isEmpty()) << KvMessageScript::Texts().join('|').toStdString();
  EXPECT_EQ(Scalar("SELECT SCCDLDESC FROM TCCD_CIGCUPDURC WHERE SCCDCODICE = 'ZA1'").toString(),
            QStringLiteral("Fornitura di carta e toner"));
}

}  // namespace
