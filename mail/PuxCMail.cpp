#include "PuxCMail.h"

#include "KvParam.h"
#include "KvSql.h"
#include "PuxContesto.h"
#include "PuxRigaComando.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QMimeDatabase>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTextStream>
#include <QUuid>

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace {

// Suite-relative names: one folder for both files, resolved whatever the
// letter case of what is already on disk.
const char* const kFileSmtp = "etc\\Pux\\smtp.pux.conf";
const char* const kFileCartella = "etc\\Pux\\directory.pux.conf";
const char* const kCartellaConf = "etc\\Pux\\";

// Key=value lines of the configuration file (the first '=' splits).
QMap<QString, QString> leggiChiavi(const QString& path) {
  QMap<QString, QString> keys;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return keys;
  QTextStream in(&file);
  while (!in.atEnd()) {
    const QString line = in.readLine();
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0) continue;
    keys.insert(line.left(eq).trimmed().toUpper(), line.mid(eq + 1).trimmed());
  }
  return keys;
}

bool testoBooleano(const QString& text) {
  if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
  bool isNumber = false;
  const int n = text.toInt(&isNumber);
  return isNumber && n != 0;
}

// --- password cipher -------------------------------------------------------
// The key lives in the user's settings folder, not in the configuration
// file, so a copy of that file alone does not give the password away.
const QByteArray kPrefissoCifrato = "enc1:";

KvResult<QByteArray> chiaveCifratura(bool creaSeManca) {
  const QString path = QFileInfo(TKvParam::SettingsFile()).absolutePath() + QStringLiteral("/pux-smtp.key");
  QFile file(path);
  if (file.open(QIODevice::ReadOnly)) {
    const QByteArray key = QByteArray::fromHex(file.readAll().trimmed());
    if (key.size() == 32) return key;
  }
  if (!creaSeManca) return KvFail(QStringLiteral("Manca la chiave per decifrare la password del server di posta."), path);
  QByteArray key(32, '\0');
  QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(key.data()),
                                       reinterpret_cast<quint32*>(key.data() + key.size()));
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile out(path);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
    return KvFail(QStringLiteral("Impossibile scrivere la chiave della password del server di posta."), out.errorString());
  out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  out.write(key.toHex());
  return key;
}

// Keystream of SHA-256 blocks over key, nonce and a counter.
QByteArray mescola(const QByteArray& key, const QByteArray& nonce, const QByteArray& data) {
  QByteArray out = data;
  for (int block = 0; block * 32 < data.size(); ++block) {
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(key);
    h.addData(nonce);
    h.addData(QByteArray::number(block));
    const QByteArray stream = h.result();
    for (int i = 0; i < 32 && block * 32 + i < data.size(); ++i) out[block * 32 + i] = char(out[block * 32 + i] ^ stream[i]);
  }
  return out;
}

QByteArray sigillo(const QByteArray& key, const QByteArray& nonceAndText) {
  return QMessageAuthenticationCode::hash(nonceAndText, key, QCryptographicHash::Sha256).left(16);
}

// --- message -----------------------------------------------------------------

bool haSoloAscii(const QString& text) {
  for (const QChar c : text)
    if (c.unicode() > 126 || c.unicode() < 32) return false;
  return true;
}

// RFC 2047 words of at most 45 bytes of text each, cut between characters.
QByteArray parolaCodificata(const QString& text) {
  if (haSoloAscii(text)) return text.toUtf8();
  QByteArray out;
  QByteArray chunk;
  const auto flush = [&] {
    if (chunk.isEmpty()) return;
    if (!out.isEmpty()) out += "\r\n ";
    out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
    chunk.clear();
  };
  for (int i = 0; i < text.size(); ++i) {
    int len = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QByteArray bytes = text.mid(i, len).toUtf8();
    if (chunk.size() + bytes.size() > 45) flush();
    chunk += bytes;
    i += len - 1;
  }
  flush();
  return out;
}

QByteArray base64Righe(const QByteArray& data) {
  const QByteArray b = data.toBase64();
  QByteArray out;
  for (int i = 0; i < b.size(); i += 76) out += b.mid(i, 76) + "\r\n";
  return out;
}

QByteArray nomeFileParametro(const QString& name) {
  QString clean = name;
  clean.remove(QLatin1Char('"')).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
  if (haSoloAscii(clean)) return "filename=\"" + clean.toLatin1() + "\"";
  // RFC 2231 for readers that follow it, the encoded word for the others.
  return "filename*=UTF-8''" + clean.toUtf8().toPercentEncoding() + ";\r\n filename=\"" + parolaCodificata(clean) + "\"";
}

QString dominioMittente(const QString& sender) {
  const int at = sender.lastIndexOf(QLatin1Char('@'));
  return at >= 0 ? sender.mid(at + 1) : QStringLiteral("localhost");
}

bool indirizzoValido(const QString& address) {
  return !address.trimmed().isEmpty() && address.contains(QLatin1Char('@')) && !address.contains(QLatin1Char('\r')) &&
         !address.contains(QLatin1Char('\n')) && !address.contains(QLatin1Char('<')) && !address.contains(QLatin1Char('>')) &&
         !address.contains(QLatin1Char(','));
}

// --- SMTP ----------------------------------------------------------------------

struct Lettura {
  const QByteArray* data;
  qsizetype pos = 0;
};

size_t leggiCorpo(char* buffer, size_t size, size_t count, void* user) {
  auto* r = static_cast<Lettura*>(user);
  const qsizetype n = std::min<qsizetype>(qsizetype(size * count), r->data->size() - r->pos);
  if (n <= 0) return 0;
  memcpy(buffer, r->data->constData() + r->pos, size_t(n));
  r->pos += n;
  return size_t(n);
}

// Keeps the server's last error reply (4xx or 5xx), to tell the user.
int ascoltaServer(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  if (type != CURLINFO_HEADER_IN) return 0;
  const QString line = QString::fromUtf8(data, qsizetype(size)).trimmed();
  if (line.size() >= 3 && (line.at(0) == QLatin1Char('4') || line.at(0) == QLatin1Char('5')) && line.at(1).isDigit())
    *static_cast<QString*>(user) = line;
  return 0;
}

QString testoErrore(CURLcode code, const TMailImpostazioni& s) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
      return QStringLiteral("Server di posta in uscita \"%1\" non trovato.").arg(s.Server);
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
      return QStringLiteral("Impossibile collegarsi al server di posta in uscita %1 sulla porta %2.").arg(s.Server).arg(s.Porta);
    case CURLE_LOGIN_DENIED:
      return QStringLiteral("Il server di posta ha rifiutato l'accesso: controllare utente e password.");
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_USE_SSL_FAILED:
      return QStringLiteral("Connessione protetta con il server di posta non riuscita.");
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      return QStringLiteral("Il server di posta ha rifiutato il messaggio.");
    default:
      return QStringLiteral("Impossibile spedire email.");
  }
}

void curlGlobale() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

// --- TMail -------------------------------------------------------------------------

TMail::TMail() {
  QDir().mkpath(KvSuitePath(TKvParam::GetMainDir(), QString::fromLatin1(kCartellaConf)));
  const QString path = FileConfigurazione();
  if (QFileInfo::exists(path)) {
    m_percorso = path;
    const auto keys = leggiChiavi(path);
    m_server = keys.value(QStringLiteral("SMTP_SERVER"));
    m_mittente = keys.value(QStringLiteral("MAIL_SENDER"));
  }
}

QString TMail::FileConfigurazione() { return KvSuitePath(TKvParam::GetMainDir(), QString::fromLatin1(kFileSmtp)); }

QString TMail::FileCartella() { return KvSuitePath(TKvParam::GetMainDir(), QString::fromLatin1(kFileCartella)); }

TMailImpostazioni TMail::LeggiImpostazioni() {
  const auto keys = leggiChiavi(FileConfigurazione());
  TMailImpostazioni s;
  s.Server = keys.value(QStringLiteral("SMTP_SERVER"));
  QString port = keys.value(QStringLiteral("SMTP_PORT"));
  port.remove(QLatin1Char(' '));
  bool isNumber = false;
  const int n = port.toInt(&isNumber);
  s.Porta = isNumber && n > 0 && n < 65536 ? n : 25;
  s.Autenticazione = testoBooleano(keys.value(QStringLiteral("SMTP_USERAUTH")));
  s.Utente = keys.value(QStringLiteral("SMTP_USERNAME"));
  s.Password = keys.value(QStringLiteral("SMTP_USERPASS"));
  s.Mittente = keys.value(QStringLiteral("MAIL_SENDER"));
  return s;
}

KvResult<QString> TMail::CifraPassword(const QString& chiara) {
  if (chiara.isEmpty()) return QString();
  const auto key = chiaveCifratura(true);
  if (!key) return key.failure();
  QByteArray nonce(16, '\0');
  QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(nonce.data()),
                                       reinterpret_cast<quint32*>(nonce.data() + nonce.size()));
  const QByteArray body = nonce + mescola(*key, nonce, chiara.toUtf8());
  return QString::fromLatin1(kPrefissoCifrato + (body + sigillo(*key, body)).toBase64());
}

KvResult<QString> TMail::DecifraPassword(const QString& cifrata) {
  if (cifrata.isEmpty()) return QString();
  const QByteArray stored = cifrata.toLatin1();
  // A value written by hand, not by the settings window, is taken as typed.
  if (!stored.startsWith(kPrefissoCifrato)) return cifrata;
  const QByteArray all = QByteArray::fromBase64(stored.mid(kPrefissoCifrato.size()));
  const auto key = chiaveCifratura(false);
  if (!key) return key.failure();
  const QByteArray body = all.left(all.size() - 16);
  if (all.size() < 32 || sigillo(*key, body) != all.right(16))
    return KvFail(QStringLiteral("La password del server di posta non si può decifrare: reimpostarla nei parametri SMTP."));
  return QString::fromUtf8(mescola(*key, body.left(16), body.mid(16)));
}

KvResult<QStringList> TMail::IndirizziBeneficiario(int ibenId) const {
  QStringList addresses;
  const KvStatus read = KvSql::Rows(
      QStringLiteral("SELECT EMB.SEMBEMAIL FROM TEMB_EMAIL EMB WHERE EMB.IBENID = :IBENID AND EMB.DDELETE IS NULL "
                     "ORDER BY EMB.IEMBID"),
      {{QStringLiteral(":IBENID"), ibenId}},
      [&](const QSqlQuery& q) {
        const QString address = q.value(0).toString().trimmed();
        if (!address.isEmpty()) addresses << address;
      });
  if (!read) return read.failure();
  return addresses;
}

KvStatus TMail::InviaMail(const QString& oggetto, const QString& testo, const QStringList& allegati,
                          const QStringList& destinatari) const {
  TMailMessaggio m;
  m.Mittente = m_mittente;
  m.Destinatari = destinatari;
  m.Oggetto = oggetto;
  m.Testo = testo;
  for (const QString& path : allegati)
    if (QFileInfo(path).isFile()) m.Allegati << path;
  m.Data = QDateTime::currentDateTime();
  return SpedisciMessaggio(m);
}

QByteArray MailComponiMessaggio(const TMailMessaggio& m) {
  const QByteArray boundary = "=_pux_" + QUuid::createUuid().toByteArray(QUuid::Id128);
  QByteArray out;
  const QDateTime when = m.Data.isValid() ? m.Data : QDateTime::currentDateTime();
  out += "Date: " + when.toString(Qt::RFC2822Date).toLatin1() + "\r\n";
  out += "From: <" + m.Mittente.toUtf8() + ">\r\n";
  QByteArray to;
  for (const QString& r : m.Destinatari) to += (to.isEmpty() ? "" : ",\r\n ") + ("<" + r.trimmed().toUtf8() + ">");
  out += "To: " + to + "\r\n";
  QString subject = m.Oggetto;
  subject.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
  out += "Subject: " + parolaCodificata(subject) + "\r\n";
  out += "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::Id128) + "@" + dominioMittente(m.Mittente).toUtf8() + ">\r\n";
  out += "MIME-Version: 1.0\r\n";
  out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
  QString text = m.Testo;
  text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  out += "--" + boundary + "\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
  out += base64Righe(text.toUtf8());
  const QMimeDatabase mimes;
  for (const QString& path : m.Allegati) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QString name = QFileInfo(path).fileName();
    const QByteArray type = mimes.mimeTypeForFile(path).name().toLatin1();
    out += "--" + boundary + "\r\nContent-Type: " + (type.isEmpty() ? QByteArray("application/octet-stream") : type) + "\r\n";
    out += "Content-Transfer-Encoding: base64\r\n";
    out += "Content-Disposition: attachment;\r\n " + nomeFileParametro(name) + "\r\n\r\n";
    out += base64Righe(file.readAll());
  }
  out += "--" + boundary + "--\r\n";
  return out;
}

KvStatus TMail::SpedisciMessaggio(const TMailMessaggio& messaggio) const {
  const TMailImpostazioni s = LeggiImpostazioni();
  if (s.Server.trimmed().isEmpty()) return KvFail(QStringLiteral("Server di posta in uscita non settato!"));
  if (!indirizzoValido(messaggio.Mittente))
    return KvFail(QStringLiteral("Indirizzo del mittente non valido: \"%1\".").arg(messaggio.Mittente));
  if (messaggio.Destinatari.isEmpty()) return KvFail(QStringLiteral("Nessun destinatario per il messaggio."));
  for (const QString& r : messaggio.Destinatari)
    if (!indirizzoValido(r)) return KvFail(QStringLiteral("Indirizzo del destinatario non valido: \"%1\".").arg(r));
  QString password;
  if (s.Autenticazione) {
    const auto p = DecifraPassword(s.Password);
    if (!p) return p.failure();
    password = *p;
  }

  curlGlobale();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) return KvFail(QStringLiteral("Impossibile spedire email."), QStringLiteral("curl_easy_init"));
  CURL* c = curl.get();
  // Port 465 is TLS from the first byte; elsewhere STARTTLS when the server
  // offers it, plain only for a server that offers no TLS at all.
  const QString host = s.Server.trimmed().contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(s.Server.trimmed())
                                                                      : s.Server.trimmed();
  const QByteArray url = QStringLiteral("%1://%2:%3")
                             .arg(s.Porta == 465 ? QStringLiteral("smtps") : QStringLiteral("smtp"), host)
                             .arg(s.Porta)
                             .toUtf8();
  curl_easy_setopt(c, CURLOPT_URL, url.constData());
  curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
  const QByteArray user = s.Utente.toUtf8();
  const QByteArray pass = password.toUtf8();
  if (s.Autenticazione) {
    curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, pass.constData());
  }
  const QByteArray from = "<" + messaggio.Mittente.trimmed().toUtf8() + ">";
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> rcpt(nullptr, &curl_slist_free_all);
  for (const QString& r : messaggio.Destinatari) {
    const QByteArray address = "<" + r.trimmed().toUtf8() + ">";
    curl_slist* next = curl_slist_append(rcpt.get(), address.constData());
    (void)rcpt.release();
    rcpt.reset(next);
  }
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
  const QByteArray body = MailComponiMessaggio(messaggio);
  Lettura reader{&body};
  curl_easy_setopt(c, CURLOPT_READFUNCTION, leggiCorpo);
  curl_easy_setopt(c, CURLOPT_READDATA, &reader);
  curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(body.size()));
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 20L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, 300L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  QString serverReply;
  curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, ascoltaServer);
  curl_easy_setopt(c, CURLOPT_DEBUGDATA, &serverReply);
  curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
  char errbuf[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);

  const CURLcode code = curl_easy_perform(c);
  if (code == CURLE_OK) return {};
  QString text = testoErrore(code, s);
  if (!serverReply.isEmpty()) text += QStringLiteral(" Risposta del server: %1").arg(serverReply);
  const QString detail = QString::fromUtf8(errbuf[0] ? errbuf : curl_easy_strerror(code));
  return KvFail(text, detail);
}

KvStatus TMail::InviaMailEsterna(const QStringList& allegati, const QString& oggetto, const QString& indirizzo,
                                 const QString&, const QString&, const QString&, const QString& testo) const {
  // The desktop's mail handler gets the message ready for the user to send;
  // the sender is the account of the user's own mail program.
  const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
  if (tool.isEmpty())
    return KvFail(QStringLiteral("Invio tramite il programma di posta del computer non disponibile: usare l'invio diretto."));
  QStringList args{QStringLiteral("--utf8")};
  if (!oggetto.isEmpty()) args << QStringLiteral("--subject") << oggetto;
  if (!testo.isEmpty()) args << QStringLiteral("--body") << testo;
  for (const QString& path : allegati)
    if (QFileInfo(path).isFile()) args << QStringLiteral("--attach") << QFileInfo(path).absoluteFilePath();
  if (!indirizzo.trimmed().isEmpty()) {
    if (!indirizzoValido(indirizzo))
      return KvFail(QStringLiteral("Indirizzo del destinatario non valido: \"%1\".").arg(indirizzo));
    args << indirizzo.trimmed();
  }
  // Detached: a mail program started for the purpose stays open after us.
  if (!QProcess::startDetached(tool, args))
    return KvFail(QStringLiteral("Impossibile inviare il messaggio di posta: (-1)"), tool);
  return {};
}

QString TMail::CartellaPreventivi() const {
  const QString path = FileCartella();
  QFile file(path);
  if (file.exists()) {
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return QString();
    QTextStream in(&file);
    return in.readLine();
  }
  QDir().mkpath(QFileInfo(path).absolutePath());
  if (file.open(QIODevice::WriteOnly)) file.close();
  return QString();
}

KvResult<QString> TMail::SedeIstituto() const {
  const auto name = KvSql::Scalar(
      QStringLiteral("SELECT COALESCE(SED.SSEDNOMLDESC,'') AS SSEDNOMLDESC FROM VSED_SEDI SED WHERE SED.IDWGID = :IDWGID "
                     "ORDER BY SED.LSEDPRINCIPALE DESC, SED.ISEDID"),
      {{QStringLiteral(":IDWGID"), Contesto.DwgId}});
  if (!name) return name.failure();
  return name->toString();
}

TMail& Mail() {
  static TMail mail;
  return mail;
}

int MailComandoProvaSmtp(const QStringList& args, QTextStream& out, QTextStream& err) {
  QString to;
  for (int i = 0; i < args.size(); ++i) {
    const QString a = args.at(i);
    if (a == QLatin1String("--to") && i + 1 < args.size()) to = args.at(++i);
    else if (a.startsWith(QLatin1String("--to="))) to = a.mid(5);
    else {
      err << "Argomento non riconosciuto: " << a << "\nUso: pux smtp-test --to INDIRIZZO\n";
      return 2;
    }
  }
  if (to.isEmpty()) {
    err << "Indicare il destinatario.\nUso: pux smtp-test --to INDIRIZZO\n";
    return 2;
  }
  const TMail mail;
  const TMailImpostazioni s = TMail::LeggiImpostazioni();
  const KvStatus sent = mail.InviaMail(
      QStringLiteral("Prova invio e-mail"),
      QStringLiteral("Messaggio di prova inviato da Pux con i parametri del server di posta in uscita (%1, porta %2).")
          .arg(s.Server)
          .arg(s.Porta),
      {}, {to});
  if (!sent) {
    err << sent.error() << "\n";
    if (!sent.detail().isEmpty()) err << sent.detail() << "\n";
    return 1;
  }
  out << "E-mail di prova inviata a " << to << ".\n";
  return 0;
}

void MailRegistraFinestre() {
  PuxRegistraComandoRiga(QStringLiteral("smtp-test"),
                         {QStringLiteral("smtp-test --to INDIRIZZO  invia un messaggio di prova con i parametri SMTP"),
                          MailComandoProvaSmtp});
}
