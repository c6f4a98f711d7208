/*
 * Tests KvSegreti, which turns a named secret into a stored reference and back. Salva returns the
 * reference, and Leggi returns the secret when given the same name. PUX_SECRET_STORE chooses
 * between the desktop's store and an enciphered reference whose key file sits beside the
 * PUX_CONFIG file. Each test points PUX_CONFIG into a fresh temporary folder, so every run starts
 * without a key file.
 */
#include "KvSegreti.h"
#include "PuxScopedEnv.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

using Env = PuxScopedEnv;

}  // namespace

// Whatever the desktop offers (a secret store, or none, as on a build
// server), a password comes back and the reference never holds it.
TEST(KvSegreti, ASecretComesBackFromItsReferenceWhereverItIsKept) {
  QTemporaryDir dir;
  const Env config("PUX_CONFIG", dir.path() + QStringLiteral("/pux.conf"));
  // The same checks run once with PUX_SECRET_STORE set to a null string and once set to "file".
  for (const QString& store : {QString(), QStringLiteral("file")}) {
    SCOPED_TRACE(store.isNull() ? "desktop store, when there is one" : "enciphered reference");
    const Env forced("PUX_SECRET_STORE", store);
    const auto reference = KvSegreti::Salva(QStringLiteral("prova-segreti"), QStringLiteral("parola è segreta"));
    ASSERT_TRUE(reference) << reference.error().toStdString();
    EXPECT_TRUE(KvSegreti::EUnRiferimento(*reference));
    // The reference must not contain the plain word, so it does not carry the secret in readable
    // form.
    EXPECT_FALSE(reference->contains(QLatin1String("segreta")));
    EXPECT_EQ(*KvSegreti::Leggi(QStringLiteral("prova-segreti"), *reference), QStringLiteral("parola è segreta"));
  }
}

TEST(KvSegreti, EncipheredReferenceNeedsItsKeyAndItsName) {
  QTemporaryDir dir;
  const Env config("PUX_CONFIG", dir.path() + QStringLiteral("/pux.conf"));
  const Env forced("PUX_SECRET_STORE", QStringLiteral("file"));
  const auto reference = KvSegreti::Salva(QStringLiteral("smtp"), QStringLiteral("segreta"));
  ASSERT_TRUE(reference);
  // Salva with the same name and secret twice must give two different references.
  EXPECT_NE(*reference, *KvSegreti::Salva(QStringLiteral("smtp"), QStringLiteral("segreta"))) << "each enciphering differs";
  EXPECT_EQ(KvSegreti::FileChiave(), dir.path() + QStringLiteral("/pux-segreti.key"));
  EXPECT_EQ(QFile(KvSegreti::FileChiave()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
            QFileDevice::Permissions()) << "the key is the user's alone";

  // an empty secret and a value typed by hand are no reference
  EXPECT_EQ(*KvSegreti::Salva(QStringLiteral("smtp"), QString()), QString());
  EXPECT_EQ(*KvSegreti::Leggi(QStringLiteral("smtp"), QStringLiteral("scritta a mano")), QStringLiteral("scritta a mano"));

  QString tampered = *reference;
  // Changes one character three from the end, to "B" if it was "A" and to "A" otherwise; Leggi
  // must then fail rather than return altered text.
  const int at = int(tampered.size()) - 3;
  tampered[at] = tampered.at(at) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
  EXPECT_FALSE(KvSegreti::Leggi(QStringLiteral("smtp"), tampered));
  // The name is bound into the reference, so reading it under another name fails.
  EXPECT_FALSE(KvSegreti::Leggi(QStringLiteral("database"), *reference)) << "a reference copied to another setting";
  ASSERT_TRUE(QFile::remove(KvSegreti::FileChiave()));
  const auto lost = KvSegreti::Leggi(QStringLiteral("smtp"), *reference);
  ASSERT_FALSE(lost);
  // Without the key file, the error asks the user to set the password again.
  EXPECT_TRUE(lost.error().contains(QLatin1String("reimpostarla")));
}
