/*
 * Sends outgoing mail for the suite. Settings are key=value lines in a configuration file, re-read
 * at each sending. SpedisciMessaggio checks the addresses, gets the password back from the secret
 * store, builds the MIME text with MailComponiMessaggio and hands it to libcurl's SMTP: leggiCorpo
 * feeds the body and ascoltaServer watches the conversation for TLS and error replies.
 * InviaMailEsterna instead opens the user's own mail program (Simple MAPI on Windows, xdg-email
 * elsewhere). A process-wide TMail held by mailGlobale is created at first use by Mail() and
 * replaced by MailReimposta. MailRegistraFinestre registers the settings window, the request-mail
 * hook and the smtp-test command.
 */
#include "PuxCMail.h"

#include "KvParam.h"
#include "KvSegreti.h"
#include "KvWindowFactory.h"
#include "PuxFParmSmtp.h"
#include "PuxRPreventivi.h"
#include "PuxUMailPreventivi.h"
#include "KvSql.h"
#include "PuxContesto.h"
#include "PuxRigaComando.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QSaveFile>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTextStream>
#include <QUuid>

#include <curl/curl.h>

#ifdef Q_OS_WIN
#include <QApplication>
#include <QWidget>

#include <windows.h>

#include <mapi.h>

#include <deque>
#include <string>
#include <type_traits>
#include <vector>
#endif

#include <memory>
#include <mutex>

namespace {

// Suite-relative names: one folder for both files, resolved whatever the
// letter case of what is already on disk.
const char* const kFileSmtp = "etc\\Pux\\smtp.pux.conf";
const char* const kFileCartella = "etc\\Pux\\directory.pux.conf";
// The folder the constructor creates under the writable suite path, so that a later save has
// somewhere to write.
const char* const kCartellaConf = "etc\\Pux\\";

// Key=value lines of the configuration file (the first '=' splits).
QMap<QString, QString> leggiChiavi(const QString& path) {
  // A missing or unreadable file gives an empty map, so every setting falls back to its default.
  QMap<QString, QString> keys;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return keys;
  QTextStream in(&file);
  while (!in.atEnd()) {
    const QString line = in.readLine();
    const int eq = line.indexOf(QLatin1Char('='));
    // Skips lines with no '=' and lines whose key would be empty ("=x").
    if (eq <= 0) continue;
    // Keys are upper-cased so lookups ignore letter case. A key repeated later in the file
    // overwrites the earlier value.
    keys.insert(line.left(eq).trimmed().toUpper(), line.mid(eq + 1).trimmed());
  }
  return keys;
}

// "true" in any case, or any non-zero integer, is true: "True" and "1" give true, while "0", "yes"
// and "" give false.
bool testoBooleano(const QString& text) {
  if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
  bool isNumber = false;
  const int n = text.toInt(&isNumber);
  return isNumber && n != 0;
}

// --- message -----------------------------------------------------------------

bool haSoloAscii(const QString& text) {
  // Printable ASCII only (32 to 126). A tab, any other control character or any non-ASCII
  // character makes the caller encode the text.
  for (const QChar c : text)
    if (c.unicode() > 126 || c.unicode() < 32) return false;
  return true;
}

// RFC 2047 words of at most 45 bytes of text each, cut between characters.
QByteArray parolaCodificata(const QString& text) {
  // Plain text passes unchanged, so an empty subject stays empty.
  if (haSoloAscii(text)) return text.toUtf8();
  QByteArray out;
  QByteArray chunk;
  const auto flush = [&] {
    if (chunk.isEmpty()) return;
    // Encoded words after the first are folded onto continuation lines (CRLF plus a space).
    if (!out.isEmpty()) out += "\r\n ";
    out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
    chunk.clear();
  };
  for (int i = 0; i < text.size(); ++i) {
    // A surrogate pair is taken whole so that a chunk never splits a character's UTF-8 bytes. A
    // high surrogate in last place is taken alone.
    int len = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QByteArray bytes = text.mid(i, len).toUtf8();
    // 45 bytes make 60 base64 characters, and the 12 of "=?UTF-8?B?" and "?=" bring a word to 72,
    // under the 75 RFC 2047 allows. Example: 30 "è" (2 bytes each) give a first word of 22
    // characters (44 bytes, since 46 would exceed 45) and a second word of 8.
    if (chunk.size() + bytes.size() > 45) flush();
    chunk += bytes;
    // Skips the low surrogate already taken with its pair.
    i += len - 1;
  }
  flush();
  return out;
}

QByteArray base64Righe(const QByteArray& data) {
  const QByteArray b = data.toBase64();
  QByteArray out;
  // Lines of 76 base64 characters, each ending in CRLF; empty data gives no lines at all.
  for (int i = 0; i < b.size(); i += 76) out += b.mid(i, 76) + "\r\n";
  return out;
}

QByteArray nomeFileParametro(const QString& name) {
  QString clean = name;
  // Quotes and line breaks are dropped so the name can neither close the quoted string nor start a
  // new header line.
  clean.remove(QLatin1Char('"')).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
  if (haSoloAscii(clean)) return "filename=\"" + clean.toLatin1() + "\"";
  // RFC 2231 for readers that follow it, the encoded word for the others.
  return "filename*=UTF-8''" + clean.toUtf8().toPercentEncoding() + ";\r\n filename=\"" + parolaCodificata(clean) + "\"";
}

// Domain part of the Message-ID: the text after the last '@', or "localhost" when there is none.
QString dominioMittente(const QString& sender) {
  const int at = sender.lastIndexOf(QLatin1Char('@'));
  return at >= 0 ? sender.mid(at + 1) : QStringLiteral("localhost");
}

// Checks only for an '@' and for the absence of characters that would break "<address>" in a
// header or SMTP command: CR, LF, angle brackets, and the comma that separates addresses in To. It
// does no full syntax check.
bool indirizzoValido(const QString& address) {
  return !address.trimmed().isEmpty() && address.contains(QLatin1Char('@')) && !address.contains(QLatin1Char('\r')) &&
         !address.contains(QLatin1Char('\n')) && !address.contains(QLatin1Char('<')) && !address.contains(QLatin1Char('>')) &&
         !address.contains(QLatin1Char(','));
}

// --- SMTP ----------------------------------------------------------------------

struct Lettura {
  // Not owned: the byte array must live until the transfer that reads it is over.
  const QByteArray* data;
  qsizetype pos = 0;
};

// libcurl read callback. It copies up to size*count bytes from pos onward and returns 0 once all
// bytes have been given, which ends the upload.
size_t leggiCorpo(char* buffer, size_t size, size_t count, void* user) {
  auto* r = static_cast<Lettura*>(user);
  const qsizetype n = std::min<qsizetype>(qsizetype(size * count), r->data->size() - r->pos);
  if (n <= 0) return 0;
  memcpy(buffer, r->data->constData() + r->pos, size_t(n));
  r->pos += n;
  return size_t(n);
}

// What the conversation with the server showed: its last error reply (4xx
// or 5xx), to tell the user, and whether any of it went over TLS.
struct Ascolto {
  QString risposta;
  bool protetta = false;
};

// libcurl debug callback, called only because CURLOPT_VERBOSE is set. Any TLS traffic in either
// direction marks the session protected. Only server reply lines are examined, and the last 4xx or
// 5xx reply overwrites earlier ones. It must return 0.
int ascoltaServer(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  auto* a = static_cast<Ascolto*>(user);
  if (type == CURLINFO_SSL_DATA_IN || type == CURLINFO_SSL_DATA_OUT) a->protetta = true;
  if (type != CURLINFO_HEADER_IN) return 0;
  const QString line = QString::fromUtf8(data, qsizetype(size)).trimmed();
  if (line.size() >= 3 && (line.at(0) == QLatin1Char('4') || line.at(0) == QLatin1Char('5')) && line.at(1).isDigit())
    a->risposta = line;
  return 0;
}

// Maps the libcurl outcome to the message the user sees. Codes not listed get the generic text.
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

// curl_global_init runs once per process, even with concurrent first calls, before any easy handle
// is created.
void curlGlobale() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

// --- TMail -------------------------------------------------------------------------

TMail::TMail() {
  // Creates the writable configuration folder even when no file exists yet.
  QDir().mkpath(KvSuiteWritePath(QString::fromLatin1(kCartellaConf)));
  const QString path = FileConfigurazione();
  // m_percorso, m_server and m_mittente stay empty when the file is absent at construction.
  if (QFileInfo::exists(path)) {
    m_percorso = path;
    const auto keys = leggiChiavi(path);
    m_server = keys.value(QStringLiteral("SMTP_SERVER"));
    m_mittente = keys.value(QStringLiteral("MAIL_SENDER"));
  }
}

// Reading resolves to the user's copy or the shipped one; FileCartellaDaScrivere always gives the
// writable location.
QString TMail::FileConfigurazione() { return KvSuiteReadPath(QString::fromLatin1(kFileSmtp)); }

QString TMail::FileCartella() { return KvSuiteReadPath(QString::fromLatin1(kFileCartella)); }

QString TMail::FileCartellaDaScrivere() { return KvSuiteWritePath(QString::fromLatin1(kFileCartella)); }

// Static and uncached: every call reads the file again, so a saved change takes effect at the next
// sending.
TMailImpostazioni TMail::LeggiImpostazioni() {
  const auto keys = leggiChiavi(FileConfigurazione());
  TMailImpostazioni s;
  s.Server = keys.value(QStringLiteral("SMTP_SERVER"));
  QString port = keys.value(QStringLiteral("SMTP_PORT"));
  // Spaces are removed before parsing. A non-numeric port or one outside 1..65535 gives 25: "0"
  // gives 25 and "5 87" gives 587.
  port.remove(QLatin1Char(' '));
  bool isNumber = false;
  const int n = port.toInt(&isNumber);
  s.Porta = isNumber && n > 0 && n < 65536 ? n : 25;
  s.Autenticazione = testoBooleano(keys.value(QStringLiteral("SMTP_USERAUTH")));
  s.Utente = keys.value(QStringLiteral("SMTP_USERNAME"));
  s.Password = keys.value(QStringLiteral("SMTP_USERPASS"));
  s.Mittente = keys.value(QStringLiteral("MAIL_SENDER"));
  const QString security = keys.value(QStringLiteral("SMTP_SECURITY")).toUpper();
  // "SSL" is taken as a synonym of TLS. Any other value, including empty or "AUTO", leaves
  // Automatica.
  if (security == QLatin1String("STARTTLS")) s.Sicurezza = TMailSicurezza::StartTls;
  else if (security == QLatin1String("TLS") || security == QLatin1String("SSL")) s.Sicurezza = TMailSicurezza::Tls;
  s.Certificato = keys.value(QStringLiteral("SMTP_CAFILE"));
  return s;
}

// A new password goes to the secret store first, and a failure there returns before the file is
// touched. With no new password, s.Password (already a reference) is written back as is.
KvStatus TMail::ScriviImpostazioni(const TMailImpostazioni& s, const QString& nuovaPassword) {
  QString password = s.Password;
  if (!nuovaPassword.isEmpty()) {
    const auto reference = CifraPassword(nuovaPassword);
    if (!reference) return reference.failure();
    password = *reference;
  }
  const QString sicurezza = s.Sicurezza == TMailSicurezza::StartTls ? QStringLiteral("STARTTLS")
                            : s.Sicurezza == TMailSicurezza::Tls    ? QStringLiteral("TLS")
                                                                    : QStringLiteral("AUTO");
  const QList<QPair<QString, QString>> values = {
      {QStringLiteral("SMTP_SERVER"), s.Server.trimmed()},
      {QStringLiteral("SMTP_PORT"), QString::number(s.Porta)},
      {QStringLiteral("SMTP_USERAUTH"), s.Autenticazione ? QStringLiteral("True") : QStringLiteral("False")},
      {QStringLiteral("SMTP_USERNAME"), s.Utente.trimmed()},
      {QStringLiteral("SMTP_USERPASS"), password},
      {QStringLiteral("MAIL_SENDER"), s.Mittente.trimmed()},
      {QStringLiteral("SMTP_SECURITY"), sicurezza},
      {QStringLiteral("SMTP_CAFILE"), s.Certificato.trimmed()}};
  // A line break in any value would end its line and add a different key to the file, so the whole
  // save is refused.
  for (const auto& [key, value] : values)
    if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
      return KvFail(QStringLiteral("Il valore di %1 non può andare a capo.").arg(key));

  // Lines of other keys (the proxy's) stay as they are, those of a file
  // shipped with the installation too in the user's copy.
  const QString path = KvSuiteWritePath(QString::fromLatin1(kFileSmtp));
  QStringList lines;
  {
    // Read from whichever file is currently in use (possibly the shipped one), then written to the
    // user's copy, so lines of other keys carry over.
    QFile in(FileConfigurazione());
    if (in.open(QIODevice::ReadOnly | QIODevice::Text)) {
      QTextStream text(&in);
      while (!text.atEnd()) lines << text.readLine();
    }
  }
  // The first line with the key gets the new value and later duplicates are blanked. A key with no
  // line is appended.
  for (const auto& [key, value] : values) {
    bool found = false;
    for (QString& line : lines) {
      const int eq = line.indexOf(QLatin1Char('='));
      if (eq <= 0 || line.left(eq).trimmed().toUpper() != key) continue;
      line = found ? QString() : key + QLatin1Char('=') + value;
      found = true;
    }
    if (!found) lines << key + QLatin1Char('=') + value;
  }
  // Removes the blanked duplicates, and with them any empty lines the file already had.
  lines.removeAll(QString());
  QDir().mkpath(QFileInfo(path).absolutePath());
  // QSaveFile writes to a temporary file and replaces the old one only on commit, so a failed
  // write leaves the previous settings intact.
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Text))
    return KvFail(QStringLiteral("Impossibile salvare i parametri del server di posta."), out.errorString());
  out.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
  if (!out.commit()) return KvFail(QStringLiteral("Impossibile salvare i parametri del server di posta."), out.errorString());
  return {};
}

KvResult<QString> TMail::CifraPassword(const QString& chiara) { return KvSegreti::Salva(QStringLiteral("smtp"), chiara); }

KvResult<QString> TMail::DecifraPassword(const QString& cifrata) {
  // A reference that can no longer be resolved asks the user to set the password again. The
  // store's own error and detail go into the failure detail.
  const auto password = KvSegreti::Leggi(QStringLiteral("smtp"), cifrata);
  if (!password)
    return KvFail(QStringLiteral("La password del server di posta non si può leggere: reimpostarla nei parametri SMTP."),
                  password.error() + QLatin1Char(' ') + password.detail());
  return password;
}

KvResult<QStringList> TMail::IndirizziBeneficiario(int ibenId) const {
  QStringList addresses;
  // Only addresses not marked deleted, in insertion order.
  const KvStatus read = KvSql::Rows(
      QStringLiteral("SELECT EMB.SEMBEMAIL FROM TEMB_EMAIL EMB WHERE EMB.IBENID = :IBENID AND EMB.DDELETE IS NULL "
                     "ORDER BY EMB.IEMBID"),
      {{QStringLiteral(":IBENID"), ibenId}},
      [&](const QSqlQuery& q) {
        const QString address = q.value(0).toString().trimmed();
        // Blank addresses are skipped rather than returned.
        if (!address.isEmpty()) addresses << address;
      });
  if (!read) return read.failure();
  return addresses;
}

KvStatus TMail::InviaMail(const QString& oggetto, const QString& testo, const QStringList& allegati,
                          const QStringList& destinatari, bool* protetta) const {
  TMailMessaggio m;
  // The sender is the one read when this TMail was built; server and the other settings are read
  // again in SpedisciMessaggio.
  m.Mittente = m_mittente;
  m.Destinatari = destinatari;
  m.Oggetto = oggetto;
  m.Testo = testo;
  // Paths that are not existing files are dropped silently.
  for (const QString& path : allegati)
    if (QFileInfo(path).isFile()) m.Allegati << path;
  m.Data = QDateTime::currentDateTime();
  return SpedisciMessaggio(m, protetta);
}

QByteArray MailComponiMessaggio(const TMailMessaggio& m) {
  // A random boundary with '_' in it. '_' is outside the base64 alphabet, and every part is
  // base64, so no body line can match it.
  const QByteArray boundary = "=_pux_" + QUuid::createUuid().toByteArray(QUuid::Id128);
  QByteArray out;
  // An unset date means the moment of composing.
  const QDateTime when = m.Data.isValid() ? m.Data : QDateTime::currentDateTime();
  out += "Date: " + when.toString(Qt::RFC2822Date).toLatin1() + "\r\n";
  out += "From: <" + m.Mittente.toUtf8() + ">\r\n";
  QByteArray to;
  // Each recipient on its own folded line, all trimmed and in angle brackets.
  for (const QString& r : m.Destinatari) to += (to.isEmpty() ? "" : ",\r\n ") + ("<" + r.trimmed().toUtf8() + ">");
  out += "To: " + to + "\r\n";
  QString subject = m.Oggetto;
  // Line breaks would end the Subject header early, so they become spaces.
  subject.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
  out += "Subject: " + parolaCodificata(subject) + "\r\n";
  out += "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::Id128) + "@" + dominioMittente(m.Mittente).toUtf8() + ">\r\n";
  out += "MIME-Version: 1.0\r\n";
  out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
  QString text = m.Testo;
  // Normalises every line end to CRLF: CRLF and lone CR first become LF, then each LF becomes
  // CRLF. "a\rb\r\nc" becomes "a\r\nb\r\nc".
  text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  out += "--" + boundary + "\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
  out += base64Righe(text.toUtf8());
  const QMimeDatabase mimes;
  for (const QString& path : m.Allegati) {
    QFile file(path);
    // An attachment that cannot be opened is left out without failing the message.
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QString name = QFileInfo(path).fileName();
    // A type the MIME database does not name falls back to application/octet-stream.
    const QByteArray type = mimes.mimeTypeForFile(path).name().toLatin1();
    out += "--" + boundary + "\r\nContent-Type: " + (type.isEmpty() ? QByteArray("application/octet-stream") : type) + "\r\n";
    out += "Content-Transfer-Encoding: base64\r\n";
    out += "Content-Disposition: attachment;\r\n " + nomeFileParametro(name) + "\r\n\r\n";
    out += base64Righe(file.readAll());
  }
  // Closing delimiter; there is always at least the text part before it.
  out += "--" + boundary + "--\r\n";
  return out;
}

// Every local check (server, addresses, password) runs before any network work, so those failures
// cost no connection.
KvStatus TMail::SpedisciMessaggio(const TMailMessaggio& messaggio, bool* protetta) const {
  if (protetta) *protetta = false;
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
  // The easy handle is freed on every return path.
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) return KvFail(QStringLiteral("Impossibile spedire email."), QStringLiteral("curl_easy_init"));
  CURL* c = curl.get();
  // Port 465 is TLS from the first byte; elsewhere STARTTLS when the server
  // offers it, plain only for a server that offers no TLS at all.
  const bool implicito = s.Sicurezza == TMailSicurezza::Tls || (s.Sicurezza == TMailSicurezza::Automatica && s.Porta == 465);
  const QString host = s.Server.trimmed().contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(s.Server.trimmed())
                                                                      : s.Server.trimmed();
  const QByteArray url = QStringLiteral("%1://%2:%3")
                             .arg(implicito ? QStringLiteral("smtps") : QStringLiteral("smtp"), host)
                             .arg(s.Porta)
                             .toUtf8();
  curl_easy_setopt(c, CURLOPT_URL, url.constData());
  // CURLUSESSL_ALL makes STARTTLS mandatory and fails with CURLE_USE_SSL_FAILED without it.
  // CURLUSESSL_TRY upgrades only when the server offers it.
  curl_easy_setopt(c, CURLOPT_USE_SSL, long(s.Sicurezza == TMailSicurezza::StartTls ? CURLUSESSL_ALL : CURLUSESSL_TRY));
  const QByteArray certificate = s.Certificato.trimmed().toLocal8Bit();
  if (!certificate.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, certificate.constData());
  const QByteArray user = s.Utente.toUtf8();
  const QByteArray pass = password.toUtf8();
  if (s.Autenticazione) {
    curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, pass.constData());
  }
  const QByteArray from = "<" + messaggio.Mittente.trimmed().toUtf8() + ">";
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
  // The recipient list is not copied by libcurl, so it must stay alive until curl_easy_perform
  // returns. This holder frees it afterwards.
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> rcpt(nullptr, &curl_slist_free_all);
  for (const QString& r : messaggio.Destinatari) {
    const QByteArray address = "<" + r.trimmed().toUtf8() + ">";
    curl_slist* next = curl_slist_append(rcpt.get(), address.constData());
    (void)rcpt.release();
    rcpt.reset(next);
  }
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
  const QByteArray body = MailComponiMessaggio(messaggio);
  // body and reader are read during curl_easy_perform and live in this scope until it returns.
  Lettura reader{&body};
  curl_easy_setopt(c, CURLOPT_READFUNCTION, leggiCorpo);
  curl_easy_setopt(c, CURLOPT_READDATA, &reader);
  curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(body.size()));
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  // 20 seconds to connect and 300 for the whole exchange. NOSIGNAL keeps libcurl from using
  // signals for its timeouts.
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 20L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, 300L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  Ascolto ascolto;
  curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, ascoltaServer);
  curl_easy_setopt(c, CURLOPT_DEBUGDATA, &ascolto);
  curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
  char errbuf[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);

  const CURLcode code = curl_easy_perform(c);
  if (code == CURLE_OK) {
    // Protected when TLS was used from the start or when the debug callback saw TLS traffic after
    // STARTTLS.
    if (protetta) *protetta = implicito || ascolto.protetta;
    return {};
  }
  QString text = testoErrore(code, s);
  // With STARTTLS required but not offered, a specific message replaces the generic TLS one.
  if (code == CURLE_USE_SSL_FAILED)
    text = QStringLiteral("Il server di posta non offre una connessione protetta (STARTTLS), richiesta nei parametri SMTP.");
  if (!ascolto.risposta.isEmpty()) text += QStringLiteral(" Risposta del server: %1").arg(ascolto.risposta);
  // The detail is libcurl's own error buffer when it filled it, else the standard text of the
  // code.
  const QString detail = QString::fromUtf8(errbuf[0] ? errbuf : curl_easy_strerror(code));
  return KvFail(text, detail);
}

#ifdef Q_OS_WIN
// Failure codes: -1 when MAPI32.DLL cannot be loaded, 1 when MAPISendMailW is missing, otherwise
// the code MAPI returned.
KvStatus TMail::InviaMailEsterna(const QStringList& allegati, const QString& oggetto, const QString& indirizzo,
                                 const QString& nome, const QString& mittente, const QString& nomeMittente,
                                 const QString& testo) const {
  // Simple MAPI: the user's mail program shows the message ready to send.
  const auto fallita = [](long code) {
    return KvFail(QStringLiteral("Impossibile inviare il messaggio di posta: (%1)").arg(code));
  };
  HMODULE mapi = LoadLibraryW(L"MAPI32.DLL");
  if (!mapi) return fallita(-1);
  // Unloads the library on every return, after the send has finished.
  const std::unique_ptr<std::remove_pointer_t<HMODULE>, decltype(&FreeLibrary)> libera(mapi, &FreeLibrary);
  const auto send = reinterpret_cast<LPMAPISENDMAILW>(GetProcAddress(mapi, "MAPISendMailW"));
  if (!send) return fallita(1);

  // A deque keeps each text where it is as more are added.
  std::deque<std::wstring> texts;
  const auto w = [&texts](const QString& text) {
    texts.push_back(text.toStdWString());
    return const_cast<PWSTR>(texts.back().c_str());
  };
  MapiRecipDescW from{};
  from.ulRecipClass = MAPI_ORIG;
  from.lpszName = w(nomeMittente.isEmpty() ? mittente : nomeMittente);
  from.lpszAddress = w(QStringLiteral("SMTP:") + mittente);
  MapiRecipDescW to{};
  to.ulRecipClass = MAPI_TO;
  to.lpszName = w(nome.isEmpty() ? indirizzo : nome);
  to.lpszAddress = w(QStringLiteral("SMTP:") + indirizzo.trimmed());
  std::vector<MapiFileDescW> files;
  for (const QString& path : allegati) {
    if (!QFileInfo(path).isFile()) continue;
    MapiFileDescW f{};
    // ULONG(-1) puts the attachment outside the text instead of at a position in it.
    f.nPosition = ULONG(-1);
    f.lpszPathName = w(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
    files.push_back(f);
  }
  MapiMessageW message{};
  if (!oggetto.isEmpty()) message.lpszSubject = w(oggetto);
  if (!testo.isEmpty()) message.lpszNoteText = w(testo);
  message.lpOriginator = &from;
  // With a blank address the message has no recipient, and the user picks one in the mail program.
  if (!indirizzo.trimmed().isEmpty()) {
    message.nRecipCount = 1;
    message.lpRecips = &to;
  }
  message.nFileCount = ULONG(files.size());
  message.lpFiles = files.empty() ? nullptr : files.data();
  QWidget* window = QApplication::activeWindow();
  // MAPI_DIALOG shows the message for the user to edit and send. The active window, when there is
  // one, is the dialog's parent.
  const ULONG result = send(0, window ? ULONG_PTR(window->winId()) : 0, &message, MAPI_LOGON_UI | MAPI_DIALOG, 0);
  if (result != SUCCESS_SUCCESS) return fallita(long(result));
  return {};
}
#else
// Recipient name, sender and sender name are not used here: the user's mail program decides the
// sender.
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
    // An address is checked only when given; without one xdg-email opens a message with no
    // recipient.
    if (!indirizzoValido(indirizzo))
      return KvFail(QStringLiteral("Indirizzo del destinatario non valido: \"%1\".").arg(indirizzo));
    args << indirizzo.trimmed();
  }
  // Detached: a mail program started for the purpose stays open after us.
  if (!QProcess::startDetached(tool, args))
    return KvFail(QStringLiteral("Impossibile inviare il messaggio di posta: (-1)"), tool);
  return {};
}
#endif

// Returns the first line of the file. A missing file is created empty, so later calls find it and
// return empty without writing again. An unreadable existing file gives empty and creates nothing.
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
  // The main seat comes first, then the lowest id. COALESCE turns a null name into empty text.
  const auto name = KvSql::Scalar(
      QStringLiteral("SELECT COALESCE(SED.SSEDNOMLDESC,'') AS SSEDNOMLDESC FROM VSED_SEDI SED WHERE SED.IDWGID = :IDWGID "
                     "ORDER BY SED.LSEDPRINCIPALE DESC, SED.ISEDID"),
      {{QStringLiteral(":IDWGID"), Contesto.DwgId}});
  if (!name) return name.failure();
  return name->toString();
}

namespace {
// Holder of the process-wide sender, shared by Mail and MailReimposta.
std::unique_ptr<TMail>& mailGlobale() {
  static std::unique_ptr<TMail> mail;
  return mail;
}
}  // namespace

TMail& Mail() {
  // Created at the first call, so its settings are those on disk at that moment.
  if (!mailGlobale()) mailGlobale() = std::make_unique<TMail>();
  return *mailGlobale();
}

// Destroys the previous sender: a reference obtained from Mail() before this call must not be used
// after it.
void MailReimposta() { mailGlobale() = std::make_unique<TMail>(); }

KvResult<QString> MailProvaInvio(const QString& destinatario) {
  // A fresh sender: the sender address as saved now, not as at start-up.
  const TMail mail;
  // Read only for the server and port quoted in the text; the sending reads the settings again.
  const TMailImpostazioni s = TMail::LeggiImpostazioni();
  bool protetta = false;
  const KvStatus sent = mail.InviaMail(
      QStringLiteral("Prova invio e-mail"),
      QStringLiteral("Messaggio di prova inviato da Pux con i parametri del server di posta in uscita (%1, porta %2).")
          .arg(s.Server)
          .arg(s.Porta),
      {}, {destinatario}, &protetta);
  if (!sent) return sent.failure();
  QString text = QStringLiteral("E-mail di prova inviata a %1.").arg(destinatario);
  // Sent but unprotected: the user is warned that credentials and message went in clear.
  if (!protetta)
    text += QStringLiteral("\nAttenzione: il server non offre una connessione protetta; utente, password e messaggio "
                           "sono passati in chiaro.");
  return text;
}

int MailComandoProvaSmtp(const QStringList& args, QTextStream& out, QTextStream& err) {
  QString to;
  for (int i = 0; i < args.size(); ++i) {
    const QString a = args.at(i);
    // Accepts "--to X" and "--to=X", and the last one given wins. A final "--to" with no value
    // falls to the error branch.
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
  // Exit codes: 2 bad usage, 1 sending failed (message and any detail on err), 0 sent.
  const KvResult<QString> sent = MailProvaInvio(to);
  if (!sent) {
    err << sent.error() << "\n";
    if (!sent.detail().isEmpty()) err << sent.detail() << "\n";
    return 1;
  }
  out << *sent << "\n";
  return 0;
}

void MailRegistraFinestre() {
  // Registers the settings window by name, the mail hook of the request procedures, and the
  // smtp-test command line.
  KvWindowFactory::Register(QStringLiteral("TfmParmSmtp"), [](QWidget* parent) { return new TfmParmSmtp(parent); });
  PuxPreventiviImpostaMail() = MailImpostaPreventivi;
  PuxRegistraComandoRiga(QStringLiteral("smtp-test"),
                         {QStringLiteral("smtp-test --to INDIRIZZO  invia un messaggio di prova con i parametri SMTP"),
                          MailComandoProvaSmtp});
}
