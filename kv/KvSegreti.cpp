/*
 * Keeps passwords out of the settings text by handing back a reference string in place of each
 * secret. Salva first tries the desktop secret store through QtKeychain jobs, which esegui runs
 * synchronously with a time limit. It falls back to cifra when the store is skipped, fails or does
 * not answer. Leggi chooses the path by the reference's prefix. The enciphered form is base64 of a
 * 16-byte random nonce, the secret XORed with an SHA-256 keystream, and a 16-byte HMAC seal. All
 * of this rests on a 32-byte key held as hex in FileChiave(); only enciphering creates that file.
 */
#include "KvSegreti.h"

#include "KvParam.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <memory>

namespace {

const QString kServizio = QStringLiteral("Pux");
const QString kDesktop = QStringLiteral("kvs-desktop:");
const QString kCifrato = QStringLiteral("kvs-cifrato:");
constexpr int kAttesaMs = 10000;

// The match ignores case, so "FILE" also skips the secret store.
bool soloFile() { return qEnvironmentVariable("PUX_SECRET_STORE").compare(QLatin1String("file"), Qt::CaseInsensitive) == 0; }

// Runs a job of the secret store to its end; a store that does not answer
// in time counts as absent (the job then frees itself when it ends).
bool esegui(QKeychain::Job* job) {
  // Tells after the wait whether the job still exists before its auto-delete flag is touched.
  QPointer<QKeychain::Job> guard(job);
  QEventLoop loop;
  bool finito = false;
  QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
    finito = true;
    loop.quit();
  });
  QTimer::singleShot(kAttesaMs, &loop, &QEventLoop::quit);
  job->start();
  // A job that finished during start() has already set finito, so the loop is not entered.
  if (!finito) loop.exec();
  // After a timeout the job is still running; from here it deletes itself, and callers must not
  // delete it.
  if (!finito && guard) job->setAutoDelete(true);
  return finito;
}

KvResult<QByteArray> chiave(bool creaSeManca) {
  const QString path = KvSegreti::FileChiave();
  QFile file(path);
  if (file.open(QIODevice::ReadOnly)) {
    const QByteArray key = QByteArray::fromHex(file.readAll().trimmed());
    // Any content that does not decode to exactly 32 bytes counts as no key, and a new key is
    // written when creaSeManca is set.
    if (key.size() == 32) return key;
  }
  if (!creaSeManca)
    return KvFail(QStringLiteral("Manca la chiave per decifrare la password: reimpostarla."), path);
  QByteArray key(32, '\0');
  QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(key.data()),
                                       reinterpret_cast<quint32*>(key.data() + key.size()));
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile out(path);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
    return KvFail(QStringLiteral("Impossibile scrivere la chiave delle password."), out.errorString());
  // Permissions are set before the key is written, so the file is readable only by its owner.
  out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  out.write(key.toHex());
  if (!out.flush()) return KvFail(QStringLiteral("Impossibile scrivere la chiave delle password."), out.errorString());
  return key;
}

QByteArray sottochiave(const QByteArray& key, const char* uso) {
  // Derives one key per purpose label ("cifra", "sigillo") by HMAC-SHA256 of the label under the
  // stored key.
  return QMessageAuthenticationCode::hash(QByteArray(uso), key, QCryptographicHash::Sha256);
}

// Keystream of SHA-256 blocks over key, nonce and a counter.
QByteArray mescola(const QByteArray& key, const QByteArray& nonce, const QByteArray& data) {
  QByteArray out = data;
  // One SHA-256 block per 32 data bytes, with the counter added as decimal text. For 70 bytes,
  // blocks 0, 1 and 2 run, and the last covers 6 bytes. XOR makes the same call both encipher and
  // decipher.
  for (qsizetype block = 0; block * 32 < data.size(); ++block) {
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(key);
    h.addData(nonce);
    h.addData(QByteArray::number(block));
    const QByteArray stream = h.result();
    for (qsizetype i = 0; i < 32 && block * 32 + i < data.size(); ++i)
      out[block * 32 + i] = char(out[block * 32 + i] ^ stream[i]);
  }
  return out;
}

QByteArray sigillo(const QByteArray& key, const QByteArray& data) {
  return QMessageAuthenticationCode::hash(data, sottochiave(key, "sigillo"), QCryptographicHash::Sha256).left(16);
}

KvResult<QString> cifra(const QString& nome, const QString& segreto) {
  const auto key = chiave(true);
  if (!key) return key.failure();
  // A fresh nonce on each call gives a different reference each time the same secret is saved.
  QByteArray nonce(16, '\0');
  QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(nonce.data()),
                                       reinterpret_cast<quint32*>(nonce.data() + nonce.size()));
  const QByteArray body = nonce + mescola(sottochiave(*key, "cifra"), nonce, segreto.toUtf8());
  // The seal covers the name too: a reference copied to another setting is refused.
  return kCifrato + QString::fromLatin1((body + sigillo(*key, nome.toUtf8() + '\0' + body)).toBase64());
}

KvResult<QString> decifra(const QString& nome, const QString& riferimento) {
  const QByteArray all = QByteArray::fromBase64(riferimento.mid(kCifrato.size()).toLatin1());
  const auto key = chiave(false);
  if (!key) return key.failure();
  // What precedes the last 16 bytes, the seal, is the nonce followed by the enciphered text.
  const QByteArray body = all.left(all.size() - 16);
  // The seal fails for a reference stored under another name, after the key file was replaced, or
  // after any byte was altered.
  if (all.size() < 32 || sigillo(*key, nome.toUtf8() + '\0' + body) != all.right(16))
    return KvFail(QStringLiteral("La password memorizzata non si può decifrare: reimpostarla."));
  return QString::fromUtf8(mescola(sottochiave(*key, "cifra"), body.left(16), body.mid(16)));
}

}  // namespace

namespace KvSegreti {

QString FileChiave() {
  return QFileInfo(TKvParam::SettingsFile()).absolutePath() + QStringLiteral("/pux-segreti.key");
}

bool EUnRiferimento(const QString& valore) { return valore.startsWith(kDesktop) || valore.startsWith(kCifrato); }

KvResult<QString> Salva(const QString& nome, const QString& segreto) {
  // Nothing is stored for an empty secret.
  if (segreto.isEmpty()) return QString();
  if (!soloFile()) {
    auto* job = new QKeychain::WritePasswordJob(kServizio);
    // The job is kept alive after it finishes so its error can still be read.
    job->setAutoDelete(false);
    job->setKey(nome);
    job->setTextData(segreto);
    const bool finito = esegui(job);
    const bool riuscito = finito && job->error() == QKeychain::NoError;
    // An unfinished job already frees itself (see esegui), so only a finished one is deleted here.
    if (finito) delete job;
    if (riuscito) return kDesktop + nome;
  }
  // Reached when the environment asks for file only, or the store failed or did not answer in
  // time.
  return cifra(nome, segreto);
}

KvResult<QString> Leggi(const QString& nome, const QString& riferimento) {
  if (riferimento.isEmpty()) return QString();
  // The enciphered prefix is checked first; a value with neither prefix was typed by hand and is
  // returned unchanged.
  if (riferimento.startsWith(kCifrato)) return decifra(nome, riferimento);
  if (!riferimento.startsWith(kDesktop)) return riferimento;
  auto* job = new QKeychain::ReadPasswordJob(kServizio);
  job->setAutoDelete(false);
  job->setKey(riferimento.mid(kDesktop.size()));
  if (!esegui(job))
    return KvFail(QStringLiteral("Il portachiavi del sistema non risponde: impossibile leggere la password."));
  // Ownership is taken only after the job finished; an unfinished one deletes itself.
  const std::unique_ptr<QKeychain::ReadPasswordJob> owned(job);
  if (job->error() != QKeychain::NoError)
    return KvFail(QStringLiteral("La password non si trova nel portachiavi del sistema: reimpostarla."), job->errorString());
  return job->textData();
}

}  // namespace KvSegreti
