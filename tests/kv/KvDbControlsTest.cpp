/*
 * Tests the data-bound controls and the number handling behind them, where '.' groups thousands
 * and ',' marks decimals. It covers KvNumberText's parsing and formatting, and the column limits a
 * TKvQueryCollection reports through FieldSize. It checks that controls on a TfrKvDBRW frame take
 * those limits, and how a refused post is explained by the field's label. It also covers where a
 * date field's calendar opens and the look of read-only fields. Database tests derive from
 * PuxDbTest with the schema-only content; those that post wrap their work in KvMessageScript Begin
 * and End, so the messages a post raises can be read back with Texts.
 */
#include "KvCollectionModel.h"
#include "KvDbControls.h"
#include "KvMessageDlg.h"
#include "KvNumberText.h"
#include "KvQueryCollection.h"
#include "PuxTestDb.h"
#include "PuxTestInput.h"
#include "TfrKvDBFrames.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QPalette>

#include <tuple>

// The limits of a field and what it refuses, apart from any window: the
// windows' tables (typed text -> value stored) are in the codes tests.
TEST(KvNumberText, RefusesWhatAFieldCannotHoldNamingTheField) {
  using L = KvNumberText::Limits;
  // Each case gives the typed text, the limits and the expected result: the decimal text with '.'
  // as separator on success, or the refusal naming the field 'Peso'.
  const struct {
    const char* typed;
    L limits;
    const char* result;  // decimal text, or the refusal
  } cases[] = {
      {"0,10", {1, -1, -1}, "0.1"},  // trailing zeros do not count
      {"0,15", {1, -1, -1}, "Il campo 'Peso' ammette al massimo 1 decimale."},
      {"3,0", {0, -1, 32767}, "3"},
      {"3,5", {0, -1, 32767}, "Il campo 'Peso' ammette solo numeri interi."},
      {"32.767", {0, -1, 32767}, "32767"},
      {"-32.768", {0, -1, 32767}, "Il valore del campo 'Peso' è troppo grande."},
      {"9999999999999999999", {0, -1, -1}, "Il valore del campo 'Peso' è troppo grande."},
      {"-0", {2, 12, -1}, "0"},
      {"007,5", {2, 12, -1}, "7.5"},
      // A double carries fifteen digits: more could not be stored as typed.
      {"123.456.789.012,345", {-1, -1, -1}, "123456789012.345"},
      {"1.234.567.890.123,456", {-1, -1, -1}, "Il valore del campo 'Peso' ha troppe cifre (al massimo 15)."},
      {"0,000000000000001", {-1, -1, -1}, "0.000000000000001"},
      {"", {-1, -1, -1}, "Il valore del campo 'Peso' non è un numero valido."},
      {"-", {-1, -1, -1}, "Il valore del campo 'Peso' non è un numero valido."},
      {",", {-1, -1, -1}, "Il valore del campo 'Peso' non è un numero valido."},
      {"+5", {-1, -1, -1}, "Il valore del campo 'Peso' non è un numero valido."},
  };
  for (const auto& c : cases) {
    const KvResult<QString> r = KvNumberText::Parse(QString::fromUtf8(c.typed), c.limits, QStringLiteral("Peso"));
    // Putting the success text and the refusal in one column lets a wrong accept and a wrong
    // refusal fail the same way.
    EXPECT_EQ(r ? *r : r.error(), QString::fromUtf8(c.result)) << c.typed;
  }
  // With default limits and no field name the refusal leaves the name out, and exponent notation
  // is not taken as a number.
  EXPECT_EQ(KvNumberText::Parse(QStringLiteral("1e9"), {}, QString()).error(),
            QStringLiteral("Il valore immesso non è un numero valido."));
}

TEST(KvNumberText, ShowsTheDecimalTheValueStandsFor) {
  // Value, decimals (-1 shows as many as the value needs), whether to group thousands, and the
  // expected text.
  const struct {
    double value;
    int decimals;
    bool thousands;
    const char* shown;
  } cases[] = {
      {3600, 2, true, "3.600,00"},
      {-1234567.5, 2, true, "-1.234.567,50"},
      {999999999999.99, 2, true, "999.999.999.999,99"},
      {1.005, 2, true, "1,01"},  // the decimal 1.005, not the double just below it
      {0.099999999999999992, -1, false, "0,1"},  // as the driver reads 0.1 back
      {-0.001, 2, true, "0,00"},
      {2.5, -1, false, "2,5"},
      {1234.5, -1, true, "1.234,5"},
      {7, 0, true, "7"},
  };
  // Rounding works on the decimal the double stands for: 1.005 is stored just below 1.005 yet
  // shows 1,01, and -0.001 rounds to zero and is shown without a sign.
  for (const auto& c : cases)
    EXPECT_EQ(KvNumberText::Format(c.value, c.decimals, c.thousands), QString::fromUtf8(c.shown)) << c.value;
  // DecimalText drops trailing zeros: with six decimals allowed, 999999999999.99 keeps only its
  // two.
  EXPECT_EQ(KvNumberText::DecimalText(999999999999.99, 6), QStringLiteral("999999999999.99"));
  // Just below a power of ten every digit stays.
  EXPECT_EQ(KvNumberText::DecimalText(999999999.999999, 6), QStringLiteral("999999999.999999"));
  EXPECT_EQ(KvNumberText::DecimalText(-99.9999999999999), QStringLiteral("-99.9999999999999"));
  // A grid column of amounts reads the same.
  EXPECT_EQ(TKvCollectionModel::FixedFormat(2, true)(1.005), QStringLiteral("1,01"));
}

class KvDbControlsTest : public PuxDbTest {
 protected:
  // Picks the schema-only content for the database PuxDbTest provides.
  PuxTestDb::Content content() const override { return PuxTestDb::Content::Schema; }
};

TEST_F(KvDbControlsTest, FieldsKnowTheSizeOfTheirColumns) {
  TKvQueryCollection c;
  c.SetCommandText(QStringLiteral(
      "SELECT IARTID, SARTCOD, SARTDESCS, SARTDESCL, FARTSCARTOPERC, LARTRISERVA, CAST(1 AS BIGINT) AS GRANDE, "
      "CAST(1 AS DOUBLE PRECISION) AS REALE, CAST(1 AS NUMERIC(9,2)) AS PICCOLO FROM TART_ARTICOLI"));
  ASSERT_TRUE(c.Open());
  // Each size reads as length, digits, decimals and largest, with -1 where the column sets no such
  // limit. A text column has a length and a numeric one its precision and scale. An integer column
  // has zero decimals and the largest value its type holds, and a double or a text blob has none
  // of these.
  auto size = [&](const char* field) {
    const TKvFieldSize s = c.FieldSize(QString::fromLatin1(field));
    return std::make_tuple(s.length, s.digits, s.decimals, s.largest);
  };
  EXPECT_EQ(size("SARTCOD"), std::make_tuple(7, -1, -1, qint64(-1)));
  EXPECT_EQ(size("SARTDESCS"), std::make_tuple(120, -1, -1, qint64(-1)));
  EXPECT_EQ(size("SARTDESCL"), std::make_tuple(-1, -1, -1, qint64(-1)));  // a text blob has no limit
  EXPECT_EQ(size("FARTSCARTOPERC"), std::make_tuple(-1, 18, 6, qint64(-1)));
  // The NUMERIC(9,2) cast gives 9 digits and 2 decimals.
  EXPECT_EQ(size("PICCOLO"), std::make_tuple(-1, 9, 2, qint64(-1)));
  EXPECT_EQ(size("IARTID"), std::make_tuple(-1, -1, 0, qint64(2147483647)));
  EXPECT_EQ(size("LARTRISERVA"), std::make_tuple(-1, -1, 0, qint64(32767)));
  EXPECT_EQ(size("GRANDE"), std::make_tuple(-1, -1, 0, qint64(999999999999999999)));
  EXPECT_EQ(size("REALE"), std::make_tuple(-1, -1, -1, qint64(-1)));
}

// Text fields stop at the column's length; a number field's keypad point is
// the decimal comma.
TEST_F(KvDbControlsTest, ControlsTakeTheirLimitsFromTheColumn) {
  // Captures every message the frame would show, so the test can check that none appeared after
  // posting.
  KvMessageScript::Begin();
  TKvQueryCollection c;
  c.SetCommandText(QStringLiteral("SELECT IARTID, SARTCOD, SARTDESCL, FARTSCARTOPERC FROM TART_ARTICOLI"));
  c.SQLInsert() << QStringLiteral(
      "INSERT INTO TART_ARTICOLI (IARTID, SARTCOD, SARTDESCL, FARTSCARTOPERC) VALUES (:KVGENID, :SARTCOD, "
      ":SARTDESCL, :FARTSCARTOPERC)");
  ASSERT_TRUE(c.Open());
  TfrKvDBRW frame;
  frame.SetDataSet(&c);
  TKvDBEdit* xdeCod = frame.AddDBEdit(QStringLiteral("xdeCod"), QStringLiteral("SARTCOD"), QStringLiteral("Codice"));
  TKvDBMemo* xdmDesc = frame.AddDBMemo(QStringLiteral("xdmDesc"), QStringLiteral("SARTDESCL"), QStringLiteral("Descrizione"));
  TKvDBNumberEdit* xdnScarto = frame.AddDBNumber(QStringLiteral("xdnScarto"), QStringLiteral("FARTSCARTOPERC"), QStringLiteral("Scarto"));
  // Starts a new row, so the controls take typing.
  frame.xacInsert->trigger();
  // Ten letters typed into a seven-character column: the control keeps the first seven.
  PuxTestInput::type(xdeCod, QStringLiteral("ABCDEFGHIJ"));
  EXPECT_EQ(xdeCod->text(), QStringLiteral("ABCDEFG"));
  PuxTestInput::type(xdmDesc, QString(2000, QLatin1Char('x')));  // a blob holds any length
  EXPECT_EQ(xdmDesc->toPlainText().size(), 2000);
  PuxTestInput::type(xdnScarto, QStringLiteral("1"));
  // The keypad point, sent with KeypadModifier, is read as the decimal comma, so 1, then the
  // keypad point, then 125 gives 1,125.
  PuxTestInput::press(xdnScarto, Qt::Key_Period, QStringLiteral("."), Qt::KeypadModifier);
  PuxTestInput::type(xdnScarto, QStringLiteral("125"));
  EXPECT_EQ(xdnScarto->text(), QStringLiteral("1,125"));
  frame.xacPost->trigger();
  EXPECT_TRUE(KvMessageScript::Texts().isEmpty()) << KvMessageScript::Texts().join('|').toStdString();
  // The column has six decimals, so 1,125 is stored and cast back as 1.125000.
  EXPECT_EQ(Scalar("SELECT CAST(FARTSCARTOPERC AS VARCHAR(30)) || '|' || SARTCOD FROM TART_ARTICOLI").toString(),
            QStringLiteral("1.125000|ABCDEFG"));
  KvMessageScript::End();
}

// What still reaches the engine comes back naming the field, the engine's
// own words below.
TEST_F(KvDbControlsTest, EngineRefusalsNameTheField) {
  KvMessageScript::Begin();
  TKvQueryCollection c;
  c.SetCommandText(QStringLiteral("SELECT IBENID, SBENRAGSOC, SBENCODFISCALE FROM TBEN_BENEFICIARI"));
  c.SQLInsert() << QStringLiteral(
      "INSERT INTO TBEN_BENEFICIARI (IBENID, SBENRAGSOC, SBENCODFISCALE) VALUES (:KVGENID, :SBENRAGSOC, :SBENCODFISCALE)");
  ASSERT_TRUE(c.Open());
  TKvQueryCollection pesi;
  pesi.SetCommandText(QStringLiteral("SELECT ICRCID, FCRCPESO FROM TCRC_CRITERICOMP"));
  pesi.SQLInsert() << QStringLiteral("INSERT INTO TCRC_CRITERICOMP (ICRCID, FCRCPESO) VALUES (:KVGENID, :FCRCPESO)");
  ASSERT_TRUE(pesi.Open());
  TfrKvDBRW frame, framePesi;
  frame.SetDataSet(&c);
  framePesi.SetDataSet(&pesi);
  frame.AddDBEdit(QStringLiteral("xdeRagSoc"), QStringLiteral("SBENRAGSOC"), QStringLiteral("Ragione sociale"));
  frame.AddDBEdit(QStringLiteral("xdeCodFiscale"), QStringLiteral("SBENCODFISCALE"), QStringLiteral("Codice fiscale"));
  framePesi.AddDBNumber(QStringLiteral("xdnPeso"), QStringLiteral("FCRCPESO"), QStringLiteral("Peso"));

  // Clears the captured texts, posts, and returns the first message, or an empty string when the
  // post raised none.
  auto rifiuto = [](TfrKvDBFrame& f) {
    KvMessageScript::Clear();
    f.xacPost->trigger();
    return KvMessageScript::Texts().value(0);
  };
  frame.xacInsert->trigger();
  c.SetFieldValue(QStringLiteral("SBENRAGSOC"), QStringLiteral("Rossi"));
  // A value set by code skips the control's length limit, so only the engine refuses it. The
  // message starts with the field's label, then a blank line, then the engine's own words.
  c.SetFieldValue(QStringLiteral("SBENCODFISCALE"), QString(200, QLatin1Char('R')));  // set by code, past the column
  EXPECT_TRUE(rifiuto(frame).startsWith(QStringLiteral("Il valore del campo 'Codice fiscale' è troppo lungo.\n\n")));
  EXPECT_TRUE(KvMessageScript::Texts().value(0).contains(QStringLiteral("string right truncation")));
  c.SetFieldValue(QStringLiteral("SBENCODFISCALE"), QStringLiteral("Rossi"));
  // A null variant of string type, not an empty string, stands for a field left without a value.
  c.SetFieldValue(QStringLiteral("SBENRAGSOC"), QVariant(QMetaType(QMetaType::QString)));
  EXPECT_TRUE(rifiuto(frame).startsWith(QStringLiteral("Il campo 'Ragione sociale' deve avere un valore.\n\n")));

  framePesi.xacInsert->trigger();
  // The number field refuses this value by itself, and its refusal carries the 'Attenzione!' line
  // before the text.
  pesi.SetFieldValue(QStringLiteral("FCRCPESO"), 1e15);
  // The field refuses it itself; the engine's words would name it too.
  EXPECT_EQ(rifiuto(framePesi), QStringLiteral("Attenzione!\nIl valore del campo 'Peso' è troppo grande."));
  const QString overflow =
      QStringLiteral("arithmetic exception, numeric overflow, or string truncation - numeric value is out of range");
  // ExplainFailure turns the engine's overflow text into the field's own refusal and keeps the
  // engine text as detail; a text it does not match passes through unchanged.
  const KvFailure f = framePesi.xdsMain->ExplainFailure(overflow);
  EXPECT_EQ(f.text, QStringLiteral("Il valore del campo 'Peso' è troppo grande."));
  EXPECT_EQ(f.detail, overflow);
  EXPECT_EQ(framePesi.xdsMain->ExplainFailure(QStringLiteral("Attenzione!\nGià presente.")).text,
            QStringLiteral("Attenzione!\nGià presente."));
  // None of the refused posts wrote a row to either table.
  EXPECT_EQ(Scalar("SELECT (SELECT COUNT(*) FROM TBEN_BENEFICIARI) + (SELECT COUNT(*) FROM TCRC_CRITERICOMP) "
                   "FROM RDB$DATABASE")
                .toInt(),
            0);
  KvMessageScript::End();
}

TEST(KvDbDateEdit, CalendarOpensBesideTheFieldInsideTheWindow) {
  // The calendar sits two pixels from the field. To the right it opens at x+width+2
  // (100+120+2=222), moved up to stay inside when needed (700-200=500). It goes left when the
  // right lacks room (850-250-2=598) and above a field too wide for either side (300-200-2=98). It
  // goes below only when above would leave the window (50+22+2=74).
  const QRect window(0, 0, 1000, 700);
  const QSize calendar(250, 200);
  const struct {
    QRect field;
    QPoint at;
  } cases[] = {
      {{100, 100, 120, 22}, {222, 100}},  // on the right
      {{100, 650, 120, 22}, {222, 500}},  // on the right, moved up to stay inside
      {{850, 100, 120, 22}, {598, 100}},  // no room on the right: on the left
      {{5, 300, 990, 22}, {5, 98}},       // a wide field: above
      {{5, 50, 990, 22}, {5, 74}},        // below only when nothing else fits
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TKvDBDateEdit::CalendarPosition(c.field, calendar, window), c.at) << c.field.x() << "," << c.field.y();
    // Wherever it opens, the calendar never covers the field.
    EXPECT_FALSE(QRect(c.at, calendar).intersects(c.field));
  }
}

// A field the clerk never types into (a value the database keeps) is shown
// on the window's colour; the others keep the white of a field to fill.
TEST(KvDbControlsLook, AReadOnlyFieldLooksReadOnly) {
  TfrKvDBRW frame;
  TKvDBNumberEdit* medio = frame.AddDBNumber(QStringLiteral("xdnMedio"), QStringLiteral("F1"), QStringLiteral("Medio"));
  TKvDBNumberEdit* iniziale = frame.AddDBNumber(QStringLiteral("xdnIniz"), QStringLiteral("F2"), QStringLiteral("Iniziale"));
  TKvDBDateEdit* data = frame.AddDBDate(QStringLiteral("xddData"), QStringLiteral("D1"), QStringLiteral("Data"));
  medio->SetReadOnly(true);
  data->SetReadOnly(true);
  // A read-only field takes the window colour as its Base, the colour behind its text.
  const QColor finestra = frame.palette().color(QPalette::Window);
  EXPECT_EQ(medio->palette().color(QPalette::Base), finestra);
  EXPECT_EQ(data->LineEdit()->palette().color(QPalette::Base), finestra);
  EXPECT_NE(iniziale->palette().color(QPalette::Base), finestra);
  // Clearing read-only gives back the same Base as a field that was never made read-only.
  medio->SetReadOnly(false);
  EXPECT_EQ(medio->palette().color(QPalette::Base), iniziale->palette().color(QPalette::Base));
}
