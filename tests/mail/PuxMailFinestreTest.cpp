// The composing window, the settings window and the quote request sent
// from a procedure, driven as a clerk would (scripted answers, offscreen).

#include "FenUDatabase.h"
#include "KvDialogScript.h"
#include "KvMessageDlg.h"
#include "KvParam.h"
#include "KvSegreti.h"
#include "KvSql.h"
#include "MailTestServer.h"
#include "PuxCMail.h"
#include "PuxContesto.h"
#include "PuxFPreventivi.h"
#include "PuxFinestre.h"
#include "PuxMPreventivi.h"
#include "PuxRPreventivi.h"
#include "KvQueryCollection.h"
#include "TdmPuxAttivazioni.h"
#include "TdmPuxParametri.h"
#include "TfmPuxMain.h"
#include "PuxFInserimentoFirme.h"
#include "PuxFInvMailPrev.h"
#include "PuxFParmSmtp.h"
#include "PuxMStampe.h"
#include "PuxTestDb.h"
#include "PuxUMailPreventivi.h"
#include "TKvAttShell.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolButton>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QThread>
#include <QTreeWidget>
#include <QUrl>

using namespace mailtest;

namespace {

QStringList MenuItems(const TfmPuxInviaMail& w) {
  QStringList out;
  for (const QAction* a : w.popMail->actions()) out << a->text();
  return out;
}

void Select(QListWidget* list, const QString& text) {
  const auto items = list->findItems(text, Qt::MatchExactly);
  ASSERT_EQ(items.size(), 1) << text.toStdString();
  list->setCurrentItem(items.first());
}

}  // namespace

// Each case sets the sender first and then hands the window its addresses. A single address
// becomes the recipient at once. Two addresses are only offered in the menu. No address puts the
// kNessunIndirizzo placeholder in the menu. Typing a subject enables sending only when there is at
// least one recipient and a sender, so only the first case ends with Ok enabled.
TEST(TfmPuxInviaMail, SendNeedsSubjectRecipientAndSender) {
  struct Case {
    const char* what;
    QStringList addresses;
    QString sender;
    QStringList recipients;  // after the window opened
    QStringList menu;
    // Whether Ok is enabled once the subject has been typed.
    bool sendWithSubject;
  } cases[] = {
      {"one address, chosen at once", {QStringLiteral("info@ditta.it")}, QStringLiteral("a@scuola.it"),
       {QStringLiteral("info@ditta.it")}, {}, true},
      {"two addresses, to choose", {QStringLiteral("info@ditta.it"), QStringLiteral("ordini@ditta.it")},
       QStringLiteral("a@scuola.it"), {}, {QStringLiteral("info@ditta.it"), QStringLiteral("ordini@ditta.it")}, false},
      {"no address", {}, QStringLiteral("a@scuola.it"), {}, {TfmPuxInviaMail::kNessunIndirizzo}, false},
      {"no sender configured", {QStringLiteral("info@ditta.it")}, QString(), {QStringLiteral("info@ditta.it")}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh window for each case, so recipients and menu items never carry over from the case
    // before.
    TfmPuxInviaMail w;
    w.SetMittente(c.sender);
    w.ImpostaIndirizzi(c.addresses);
    EXPECT_EQ(w.Destinatari(), c.recipients);
    EXPECT_EQ(MenuItems(w), c.menu);
    EXPECT_FALSE(w.OkEnabled()) << "no subject yet";
    QTest::keyClicks(w.edOgg, QStringLiteral("Richiesta di preventivo"));
    EXPECT_EQ(w.OkEnabled(), c.sendWithSubject);
    // the placeholder adds nothing and stays
    if (c.addresses.isEmpty()) {
      // Picking the placeholder's menu entry adds no recipient, and the entry stays in the menu.
      w.ScegliIndirizzo(w.VoceIndirizzo(TfmPuxInviaMail::kNessunIndirizzo));
      EXPECT_TRUE(w.Destinatari().isEmpty());
      EXPECT_EQ(MenuItems(w), c.menu);
    }
  }
  // A window with nothing set up still has the fixed title, the "Invia" caption and the
  // 255-character limit on the subject.
  TfmPuxInviaMail w;
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Invia e-Mail  preventivo"));
  EXPECT_EQ(w.OkButton()->text(), QStringLiteral("Invia"));
  EXPECT_EQ(w.edOgg->maxLength(), 255);
}

TEST(TfmPuxInviaMail, RecipientsComeAndGoBetweenListAndMenu) {
  TfmPuxInviaMail w;
  w.SetMittente(QStringLiteral("a@scuola.it"));
  // Three addresses given out of order, one of them with an '&' inside it.
  w.ImpostaIndirizzi({QStringLiteral("zeta@ditta.it"), QStringLiteral("alfa@ditta.it"), QStringLiteral("o&rdini@ditta.it")});
  QTest::keyClicks(w.edOgg, QStringLiteral("Oggetto"));
  // a menu caption may carry an accelerator's "&": the address is without it
  w.popMail->actions().at(2)->setText(QStringLiteral("ordini@&ditta.it"));
  for (const char* a : {"zeta@ditta.it", "ordini@&ditta.it", "alfa@ditta.it"})
    w.ScegliIndirizzo(w.VoceIndirizzo(QString::fromUtf8(a).remove(QLatin1Char('&'))));
  // All three end up as recipients, sorted alphabetically and without '&'. The first of the sorted
  // list is the one the MailPreventivi test finds in the log.
  EXPECT_EQ(w.Destinatari(), (QStringList{QStringLiteral("alfa@ditta.it"), QStringLiteral("ordini@ditta.it"),
                                          QStringLiteral("zeta@ditta.it")}))
      << "sorted, the first is the one logged";
  // Every chosen address has left the menu.
  EXPECT_TRUE(MenuItems(w).isEmpty()) << "each address once";
  EXPECT_TRUE(w.OkEnabled());

  // on the recipient list the menu offers only its "Cancella", enabled with a selection
  w.lsMailTo->clearSelection();
  // With the recipient list as the target, PreparaMenu shows only the recipient "Cancella", and
  // keeps it disabled because nothing is selected.
  w.PreparaMenu(w.lsMailTo);
  EXPECT_TRUE(w.acCancellaMail->isVisible());
  EXPECT_FALSE(w.acCancellaAllegato->isVisible());
  EXPECT_FALSE(w.acApri->isVisible());
  EXPECT_FALSE(w.acCancellaMail->isEnabled());

  // Delete removes the selected recipient, which goes back into the menu
  for (const QString& a : w.Destinatari()) {
    Select(w.lsMailTo, a);
    QTest::keyClick(w.lsMailTo, Qt::Key_Delete);
  }
  EXPECT_TRUE(w.Destinatari().isEmpty());
  // Each deleted recipient went back into the menu.
  EXPECT_EQ(MenuItems(w).size(), 3);
  EXPECT_FALSE(w.OkEnabled()) << "no recipient left";
  w.ScegliIndirizzo(w.VoceIndirizzo(QStringLiteral("alfa@ditta.it")));
  EXPECT_TRUE(w.OkEnabled());
}

TEST(TfmPuxInviaMail, AttachmentsAddRemoveAndOpen) {
  // The temporary directory and the empty request file inside it disappear when the test ends.
  QTemporaryDir dir;
  const QString request = dir.filePath(QStringLiteral("Preventivo00001-CartoleriaEste.pdf"));
  QFile(request).open(QIODevice::WriteOnly);
  // This path is never created, so it stands for an attachment whose file is gone.
  const QString missing = dir.filePath(QStringLiteral("sparito.pdf"));
  QList<QUrl> opened;
  // The document opener is replaced so every "open" is only recorded. It is restored to empty
  // further down, so later tests get the default opener back.
  TKvAttShell::SetDocumentOpener([&](const QUrl& url) {
    opened << url;
    return true;
  });
  TfmPuxInviaMail w;
  w.AggiungiAllegato(request);
  // ScegliFile stands in for the file chooser. A path is added as an attachment even when the file
  // does not exist, and an empty answer (a cancelled chooser) adds nothing.
  w.ScegliFile = [&](QWidget*) { return missing; };
  w.acAddFile->trigger();
  w.ScegliFile = [](QWidget*) { return QString(); };  // the chooser cancelled
  w.acAddFile->trigger();
  EXPECT_EQ(w.Allegati(), (QStringList{request, missing}));
  EXPECT_EQ(w.lsAll->headerItem()->text(0), QStringLiteral("Allegati"));

  // With the attachment list as the target and no selection, both attachment actions are visible
  // but disabled.
  w.lsAll->clearSelection();
  w.PreparaMenu(w.lsAll);
  EXPECT_FALSE(w.acCancellaMail->isVisible());
  EXPECT_TRUE(w.acCancellaAllegato->isVisible() && w.acApri->isVisible());
  EXPECT_FALSE(w.acCancellaAllegato->isEnabled() || w.acApri->isEnabled());

  // "Apri" opens only a file that exists
  w.lsAll->setCurrentItem(w.lsAll->topLevelItem(1));
  w.PreparaMenu(w.lsAll);
  EXPECT_TRUE(w.acApri->isEnabled());
  w.acApri->trigger();
  EXPECT_TRUE(opened.isEmpty());
  w.lsAll->setCurrentItem(w.lsAll->topLevelItem(0));
  w.acApri->trigger();
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened.first().toLocalFile(), request);
  TKvAttShell::SetDocumentOpener({});

  // The Delete key removes the current item, which is item 0, the request file.
  QTest::keyClick(w.lsAll, Qt::Key_Delete);
  EXPECT_EQ(w.Allegati(), QStringList{missing});
  w.lsAll->setCurrentItem(w.lsAll->topLevelItem(0));
  w.acCancellaAllegato->trigger();
  EXPECT_TRUE(w.Allegati().isEmpty());
}

TEST(TfmParmSmtp, EditsSettingsFolderAndSendsTheTestMessage) {
  // KvMessageScript::Begin collects message texts instead of showing boxes. A port of 0 means the
  // test SMTP server did not start.
  MailFixture fx;
  KvMessageScript::Begin();
  SmtpServer server;
  ASSERT_NE(server.port, 0);
  // MailReimposta makes Mail() read the settings again; at this point no server is set.
  MailReimposta();
  EXPECT_TRUE(Mail().Server().isEmpty());
  {
    // first opening: no folder file yet
    TfmParmSmtp w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Imposta Parametri Server"));
    // The default document folder is usr\mba under the main directory, compared with forward
    // slashes. Merely opening the window writes the folder file and does not count as a change.
    EXPECT_EQ(QDir::fromNativeSeparators(w.edDirectory->text()), KvSuitePath(TKvParam::GetMainDir(), QStringLiteral("usr\\mba")));
    EXPECT_TRUE(QFileInfo::exists(TMail::FileCartella()));
    EXPECT_FALSE(w.Modificato());
    EXPECT_EQ(w.buProva->text(), QStringLiteral("Prova invio e-mail"));
    EXPECT_EQ(w.pcPagine->tabText(w.pcPagine->indexOf(w.tsCartella)), QStringLiteral("Cartella documenti"));

    // ScegliCartella stands in for the folder chooser. Clicking Seleziona takes its answer and
    // marks the window as modified.
    w.ScegliCartella = [&](QWidget*, const QString&) { return fx.dir.filePath(QStringLiteral("preventivi")); };
    w.buSeleziona->click();
    EXPECT_TRUE(w.Modificato());
    w.edServer->setText(QStringLiteral("127.0.0.1"));
    w.sePorta->setValue(server.port);
    w.ckAutenticazione->setChecked(true);
    w.edUtente->setText(QStringLiteral("pux"));
    w.edPassword->setText(QStringLiteral("segreta"));
    w.edMittente->setText(QStringLiteral("segreteria"));
    // Applica refuses a sender that is not an address and says why in a message.
    EXPECT_FALSE(w.Applica()) << "a sender that is no address";
    EXPECT_EQ(KvMessageScript::Texts().last(),
              QStringLiteral("Attenzione!\nL'indirizzo del mittente non è un indirizzo e-mail valido."));
    w.edMittente->setText(QStringLiteral("segreteria@scuola.example.it"));

    // the test button saves first, then sends to the address given
    QString proposed;
    // ChiediIndirizzo receives the sender as the proposed address and answers with the recipient
    // of the test message.
    w.ChiediIndirizzo = [&](QWidget*, const QString& p) {
      proposed = p;
      return QStringLiteral("dirigente@scuola.example.it");
    };
    KvMessageScript::Clear();
    // Prova saves the settings and then sends one message, logging in as "pux". Only the start of
    // the resulting message is checked, because its tail depends on what the test server offers.
    w.buProva->click();
    EXPECT_EQ(proposed, QStringLiteral("segreteria@scuola.example.it"));
    ASSERT_EQ(server.Received().size(), 1) << KvMessageScript::Texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(server.Received().first().value("login").toString(), QStringLiteral("pux"));
    ASSERT_EQ(KvMessageScript::Texts().size(), 1);
    EXPECT_TRUE(KvMessageScript::Texts().first().startsWith(
        QLatin1String("E-mail di prova inviata a dirigente@scuola.example.it.\nAttenzione: il server non offre")));
    // Mail() already sees the new server without a MailReimposta call.
    EXPECT_EQ(Mail().Server(), QStringLiteral("127.0.0.1")) << "the program's sender reads the new settings";
  }
  QFile folder(TMail::FileCartella());
  ASSERT_TRUE(folder.open(QIODevice::ReadOnly));
  // The folder file holds the chosen path followed by a newline.
  EXPECT_EQ(QDir::fromNativeSeparators(QString::fromUtf8(folder.readAll())), fx.dir.filePath(QStringLiteral("preventivi")) + QLatin1Char('\n'));
  QFile settings(TMail::FileConfigurazione());
  ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
  // The password never appears in plain text in the configuration file.
  EXPECT_FALSE(settings.readAll().contains("segreta"));

  // opened again: the values saved, the password not shown, kept when not retyped
  TfmParmSmtp again;
  EXPECT_EQ(again.sePorta->value(), server.port);
  EXPECT_TRUE(again.edPassword->text().isEmpty());
  EXPECT_FALSE(again.edPassword->placeholderText().isEmpty());
  again.edServer->setText(QStringLiteral(" 127.0.0.1 "));
  ASSERT_TRUE(again.Applica());
  EXPECT_EQ(*TMail::DecifraPassword(TMail::LeggiImpostazioni().Password), QStringLiteral("segreta"));
  KvMessageScript::End();
  // Settings are read again so later tests do not inherit this configuration.
  MailReimposta();
}

// ---------------------------------------------------------------------------
// A quote request sent from a procedure, from the print to the log.

class MailPreventivi : public PuxDbTest {
 protected:
  // The context is set to drawing 1 and financial year 2025, with Mail = 1. If template 30003 is
  // empty, it is filled from 30000, with data set frdPreventivi renamed to frdPrevSingol and
  // single quotes doubled so the body fits in the SQL literal. The mail log is emptied so that
  // Logged() counts only this test's rows.
  void SetUp() override {
    PuxDbTest::SetUp();
    fx = std::make_unique<MailFixture>();
    Contesto.DwgId = 1;
    Contesto.EsercizioFin = 2025;
    Contesto.InizioEsercizio = QDate(2025, 1, 1);
    Contesto.FineEsercizio = QDate(2025, 12, 31);
    Contesto.Mail = 1;
    // the single-supplier letter, laid out as the quote request
    if (Scalar(QStringLiteral("SELECT CHAR_LENGTH(BYRPTTEMPLATE) FROM TYRPT_RPTTEMPLATE WHERE IYRPTID = 30003")).toInt() == 0) {
      QString body = Scalar(QStringLiteral("SELECT BYRPTTEMPLATE FROM TYRPT_RPTTEMPLATE WHERE IYRPTID = 30000")).toString();
      body.replace(QStringLiteral("frdPreventivi"), QStringLiteral("frdPrevSingol")).replace(QLatin1Char('\''), QStringLiteral("''"));
      Exec(QStringLiteral("UPDATE TYRPT_RPTTEMPLATE SET BYRPTTEMPLATE = '%1' WHERE IYRPTID = 30003").arg(body));
    }
    Exec(QStringLiteral("DELETE FROM TMAP_MAILPREV"));
    KvMessageScript::Begin();
  }
  // Scripts and collected messages are cleared first. The fixture is dropped before MailReimposta,
  // so the settings read again are not the fixture's.
  void TearDown() override {
    KvDialogScript::Clear();
    KvMessageScript::End();
    LiberaStampe();
    fx.reset();
    MailReimposta();
    Contesto.Reset();
    PuxDbTest::TearDown();
  }
  // Writes settings with the given port and the password encrypted, then points the folder file at
  // "richieste". MailReimposta makes the next send read them.
  void Configure(int port, const QString& password) {
    fx->WriteSettings(Settings(port, QStringLiteral("True"), *TMail::CifraPassword(password)));
    QDir().mkpath(fx->root + QStringLiteral("/etc/pux"));
    QFile folder(TMail::FileCartella());
    ASSERT_TRUE(folder.open(QIODevice::WriteOnly));
    folder.write(fx->dir.filePath(QStringLiteral("richieste")).toUtf8() + "\n");
    folder.close();
    MailReimposta();
  }
  // The clerk picks the supplier, confirms the signatures and, in the
  // composing window, both addresses, a subject and a text.
  void ScriptClerk(QString* caption = nullptr, QStringList* attachments = nullptr) {
    KvDialogScript::Next<TfmMailSceltaFornitore>([](TfmMailSceltaFornitore& d) {
      Select(d.lsFornitori, QStringLiteral("Cartoleria Estense S.r.l."));
      d.OkButton()->click();
    });
    KvDialogScript::Next<TfmPuxInserimentoFirmeRPT>([](TfmPuxInserimentoFirmeRPT& d) { d.OkButton()->click(); });
    KvDialogScript::Next<TfmPuxInviaMail>([=](TfmPuxInviaMail& d) {
      if (caption) *caption = d.windowTitle();
      if (attachments) *attachments = d.Allegati();
      EXPECT_EQ(d.Mittente(), QStringLiteral("segreteria@scuola.example.it"));
      d.ScegliIndirizzo(d.VoceIndirizzo(QStringLiteral("ordini@cartoleriaestense.it")));
      d.ScegliIndirizzo(d.VoceIndirizzo(QStringLiteral("info@cartoleriaestense.it")));
      d.edOgg->setText(QStringLiteral("Richiesta di preventivo n. 00001 – cancelleria"));
      d.mTesto->setPlainText(QStringLiteral("Si allega la richiesta.\nCordiali saluti"));
      d.OkButton()->click();
    });
  }
  int Logged() { return Scalar(QStringLiteral("SELECT COUNT(*) FROM TMAP_MAILPREV")).toInt(); }
  std::unique_ptr<MailFixture> fx;
};

// Sends the request to the supplier with the scripted clerk. It checks the window, the PDF's text,
// the mail the server got and the one row in the log.
TEST_F(MailPreventivi, RequestIsPrintedForTheSupplierSentAndLogged) {
  SmtpServer server;
  ASSERT_NE(server.port, 0);
  Configure(server.port, QStringLiteral("segreta"));
  // an earlier request of the same name gives way
  const QString file = fx->dir.filePath(QStringLiteral("richieste/Preventivo00001-CartoleriaEste.pdf"));
  QDir().mkpath(QFileInfo(file).absolutePath());
  QFile old(file);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("vecchio");
  old.close();

  QString caption;
  QStringList attachments;
  ScriptClerk(&caption, &attachments);
  MailPreventivo(1, QStringLiteral("00001"), 0);
  // All three scripted dialogs were used.
  EXPECT_EQ(KvDialogScript::Pending(), 0);
  EXPECT_EQ(KvMessageScript::Texts().last(), QStringLiteral("E-mail inviata correttamente!"))
      << KvMessageScript::Texts().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(caption, QStringLiteral("Invia e-Mail  preventivo al fornitore: Cartoleria Estense S.r.l."));
  EXPECT_EQ(attachments, QStringList{file});
  // The supplier chosen for the mail is reset to -1 once the sending is done.
  EXPECT_EQ(dmPuxStampe()->FornitoreScelto, -1) << "the mail's supplier is cleared";

  // the letter of the chosen supplier alone, read back from the PDF
  QProcess pdftotext;
  // The PDF is read back as text with the external pdftotext tool, so the test needs it installed.
  pdftotext.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
  ASSERT_TRUE(pdftotext.waitForFinished(30000));
  const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
  EXPECT_TRUE(text.contains(QLatin1String("Cartoleria Estense"))) << text.toStdString();
  EXPECT_FALSE(text.contains(QLatin1String("Tipografia Padana")));

  const auto received = server.Received();
  ASSERT_EQ(received.size(), 1);
  // Recipients arrive in sorted order, "info" before "ordini".
  EXPECT_EQ(received.first().value("rcpt_tos").toArray(),
            QJsonArray({QStringLiteral("info@cartoleriaestense.it"), QStringLiteral("ordini@cartoleriaestense.it")}));
  EXPECT_EQ(received.first().value("subject").toString(), QStringLiteral("Richiesta di preventivo n. 00001 – cancelleria"));
  const QJsonArray sentFiles = received.first().value("attachments").toArray();
  ASSERT_EQ(sentFiles.size(), 1);
  EXPECT_EQ(sentFiles.at(0).toObject().value("name").toString(), QStringLiteral("Preventivo00001-CartoleriaEste.pdf"));
  QFile pdf(file);
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  // The attachment sent is byte for byte the file on disk, compared as hex.
  EXPECT_EQ(sentFiles.at(0).toObject().value("hex").toString(), QString::fromLatin1(pdf.readAll().toHex()));

  // one row, with the first recipient of the sorted list
  ASSERT_EQ(Logged(), 1);
  const QVariantList row = *KvSql::FirstRow(QStringLiteral(
      "SELECT IDWGID, IPREID, IBENID, SMAPOGGETTO, BMAPTESTO, SMAPMITT, SMAPDEST, IMAPESFIN, DMAPDATAINVIO FROM TMAP_MAILPREV"));
  QStringList values;
  // The first eight columns are compared as text. A column that comes back as a byte array, such
  // as the message body, is decoded as UTF-8. IMAPESFIN is 2025, taken from Contesto.EsercizioFin.
  for (const QVariant& v : row.mid(0, 8)) values << (v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString());
  EXPECT_EQ(values, (QStringList{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"),
                                 QStringLiteral("Richiesta di preventivo n. 00001 – cancelleria"),
                                 QStringLiteral("Si allega la richiesta.\nCordiali saluti"),
                                 QStringLiteral("segreteria@scuola.example.it"),
                                 QStringLiteral("info@cartoleriaestense.it"), QStringLiteral("2025")}));
  EXPECT_EQ(row.at(8).toDateTime().date(), DataServer());
}

// Three ways the send can fail: a wrong password, a port where nothing listens, and no server in
// the settings. None of them may log a row or deliver a mail, and each must still clear the
// supplier.
TEST_F(MailPreventivi, RefusedLoginUnreachableOrMissingServerLogNothing) {
  SmtpServer server;
  ASSERT_NE(server.port, 0);
  struct Case {
    const char* what;
    int port;
    QString password;
    bool configured;
    QString message;
  } cases[] = {
      {"refused login", server.port, QStringLiteral("sbagliata"), true,
       QStringLiteral("Il server di posta ha rifiutato l'accesso")},
      {"nobody listening", FreePort(), QStringLiteral("segreta"), true,
       QStringLiteral("Impossibile collegarsi al server di posta in uscita 127.0.0.1")},
      {"no server set", server.port, QStringLiteral("segreta"), false, QStringLiteral("Server di posta in uscita non settato!")},
  };
  // The same test server serves every case, so its Received() list has to stay empty through all
  // three.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Configure(c.port, c.password);
    if (!c.configured) {
      // Overwrites the settings with a sender only, so no server is configured.
      fx->WriteSettings({QStringLiteral("MAIL_SENDER=segreteria@scuola.example.it")});
      MailReimposta();
    }
    KvMessageScript::Clear();
    ScriptClerk();
    MailPreventivo(1, QStringLiteral("00001"), 0);
    ASSERT_FALSE(KvMessageScript::Texts().isEmpty());
    EXPECT_TRUE(KvMessageScript::Texts().last().startsWith(c.message)) << KvMessageScript::Texts().last().toStdString();
    EXPECT_EQ(Logged(), 0);
    EXPECT_TRUE(server.Received().isEmpty());
    EXPECT_EQ(dmPuxStampe()->FornitoreScelto, -1);
  }
}

// Cancelling the first dialog stops everything: no message is shown and no PDF is written to
// "richieste".
TEST_F(MailPreventivi, CancellingTheSupplierChoiceStopsQuietly) {
  SmtpServer server;
  ASSERT_NE(server.port, 0);
  Configure(server.port, QStringLiteral("segreta"));
  KvDialogScript::Next<TfmMailSceltaFornitore>([](TfmMailSceltaFornitore& d) { d.CancelButton()->click(); });
  MailPreventivo(1, QStringLiteral("00001"), 0);
  EXPECT_TRUE(KvMessageScript::Texts().isEmpty());
  EXPECT_TRUE(QDir(fx->dir.filePath(QStringLiteral("richieste"))).entryList(QDir::Files).isEmpty());
}

// The supplier's name, made fit for a file name, goes after a hyphen before ".pdf". The expected
// names show spaces and punctuation dropped and the name shortened: "Cartoleria Estense S.r.l."
// gives "CartoleriaEste".
TEST(MailNomeFileFornitore, SupplierNameMadeFileSafe) {
  const struct {
    const char* name;
    const char* file;
  } cases[] = {
      {"Cartoleria Estense S.r.l.", "/r/Preventivo00001-CartoleriaEste.pdf"},
      {"A/B: \"C\" <D>?*|\\E.F G", "/r/Preventivo00001-ABCD.pdf"},
      {"Ditta", "/r/Preventivo00001-Ditta.pdf"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MailNomeFileFornitore(QStringLiteral("/r/Preventivo00001.pdf"), QString::fromUtf8(c.name)), QString::fromUtf8(c.file))
        << c.name;
}

// The mail button of the procedures window, as the program sets it up.
TEST_F(MailPreventivi, MailButtonOfTheProceduresFollowsTheMailRouteAndStartsTheRequest) {
  PuxRegistraFinestre();
  MailRegistraFinestre();
  // Route -1 disables the mail button, while 0 and 1 enable it. Only route 1 goes on to click it.
  // A new main window is built for each route.
  for (const int route : {-1, 0, 1}) {
    SCOPED_TRACE(route);
    Contesto.Mail = route;
    TdmPuxAttivazioni registro;
    TdmPuxParametri parametri;
    TfmPuxMain main{registro, parametri};
    ASSERT_TRUE(registro.Run(QStringLiteral("xafPreventivi")));
    QMdiSubWindow* sub = main.MdiArea()->currentSubWindow();
    auto* w = sub ? qobject_cast<TfmPuxPreventivi*>(sub->widget()) : nullptr;
    ASSERT_NE(w, nullptr) << KvMessageScript::Texts().join(QLatin1Char('|')).toStdString();
    QToolButton* button = w->frPuxPreventivi->obMail;
    EXPECT_EQ(button->isEnabled(), route != -1);
    if (route != 1) continue;

    // The current record of the procedures window is moved to procedure 1, whose three invited
    // suppliers are offered in the choice, which is then cancelled.
    ASSERT_TRUE(w->dmPuxPreventivi->xqcPreventivi->Locate(QStringLiteral("IPREID"), 1));
    int offered = -1;
    KvDialogScript::Next<TfmMailSceltaFornitore>([&](TfmMailSceltaFornitore& d) {
      offered = d.lsFornitori->count();
      d.CancelButton()->click();
    });
    button->click();
    EXPECT_EQ(offered, 3) << "the invited suppliers of the current procedure";
    // The menu is popped up before its actions are read, then hidden again.
    button->menu()->popup(QPoint());
    QStringList items;
    for (const QAction* a : button->menu()->actions()) items << a->text();
    button->menu()->hide();
    EXPECT_EQ(items, QStringList{QStringLiteral("Lettera di richiesta preventivo al singolo fornitore")});
  }
  // Clears the mail hook that remains set after the window registrations above.
  PuxPreventiviImpostaMail() = nullptr;
}

// Route 0 hands the request to a mail program instead of sending it by SMTP. The settings point at
// a free port, and no composing window is scripted.
TEST_F(MailPreventivi, WithTheMailProgramRouteTheRequestIsHandedOverWithTheFirstAddress) {
  Contesto.Mail = 0;
  Configure(FreePort(), QStringLiteral("segreta"));
  const QString bin = fx->dir.filePath(QStringLiteral("bin"));
  QDir().mkpath(bin);
  const QString record = fx->dir.filePath(QStringLiteral("handed.txt"));
  // The fake mail program in "bin" records its arguments in handed.txt. It is put first on PATH,
  // using the ':' separator.
  ASSERT_TRUE(WriteMailProgram(bin, record));
  ScopedEnv path("PATH", bin + QStringLiteral(":") + qEnvironmentVariable("PATH"));
  KvDialogScript::Next<TfmMailSceltaFornitore>([](TfmMailSceltaFornitore& d) {
    Select(d.lsFornitori, QStringLiteral("Cartoleria Estense S.r.l."));
    d.OkButton()->click();
  });
  KvDialogScript::Next<TfmPuxInserimentoFirmeRPT>([](TfmPuxInserimentoFirmeRPT& d) { d.OkButton()->click(); });
  MailPreventivo(1, QStringLiteral("00001"), 0);
  QFile f(record);
  // The program may finish after MailPreventivo returns, so the test waits up to 100 × 50 ms = 5 s
  // for the record file.
  for (int i = 0; i < 100 && !f.exists(); ++i) QThread::msleep(50);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << KvMessageScript::Texts().join(QLatin1Char('|')).toStdString();
  // The handed-over arguments are a fixed subject, the request PDF and only the first address,
  // "info@".
  EXPECT_EQ(QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
            (QStringList{QStringLiteral("--utf8"), QStringLiteral("--subject"), QStringLiteral("Preventivo di Fornitura"),
                         QStringLiteral("--attach"), fx->dir.filePath(QStringLiteral("richieste/Preventivo00001-CartoleriaEste.pdf")),
                         QStringLiteral("info@cartoleriaestense.it")}));
  EXPECT_EQ(Logged(), 0) << "only the program's own sending is logged";
}
