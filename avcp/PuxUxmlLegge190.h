#pragma once

// The yearly publication dataset of contracts (law 190/2012) as a typed
// binding over an XML document: one class per complex element, giving typed
// access to its children by name, and a list class for every repeated
// element. A child element is created the first time it is reached through
// its node getter, a setter or a list's Add; it is always placed where the
// schema wants it among its siblings, whatever order the caller fills them
// in. Reading a text value never creates anything, so a look at an optional
// date leaves no empty (and invalid) element behind.

#include "KvResult.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <pugixml.hpp>

#include <memory>
#include <span>

namespace Legge190 {

using Ordine = std::span<const char* const>;

// Date as the dataset writes it: "yyyy-mm-dd".
QString Data(const QDate& date);

// Amount as the dataset writes it: two decimals with a point, no thousands
// separator, rounded to the cent on the decimal the value stands for (1234.5
// -> "1234.50", 0.1 -> "0.10", 2.675 -> "2.68"). A negative amount or one
// beyond the dataset's largest amount is refused: writing it without its
// sign would publish a wrong figure.
KvResult<QString> Importo(double amount);

// An element with typed access to its children.
class Nodo {
 public:
  Nodo(pugi::xml_node node, Ordine ordine) : m_node(node), m_ordine(ordine) {}
  pugi::xml_node Node() const { return m_node; }

 protected:
  pugi::xml_node Figlio(const char* name) const;  // created on first access
  QString Testo(const char* name) const;           // empty when absent
  void ImpostaTesto(const char* name, const QString& value) const;

  pugi::xml_node m_node;
  Ordine m_ordine;
};

// A repeated element: the items with one tag under one parent.
template <class T>
class Lista {
 public:
  Lista(pugi::xml_node parent, Ordine ordine, const char* tag) : m_parent(parent), m_ordine(ordine), m_tag(tag) {}
  int Count() const;
  T Item(int index) const;  // index in [0, Count())
  T operator[](int index) const { return Item(index); }
  T Add() const;             // appended after the last item
  T Insert(int index) const;  // before the item at index (Count(): as Add)

 private:
  pugi::xml_node m_parent;
  Ordine m_ordine;
  const char* m_tag;
};

// Adds an element named tag under parent: after the last sibling of the same
// name, otherwise before the first sibling that comes later in ordine.
pugi::xml_node AggiungiFiglio(pugi::xml_node parent, Ordine ordine, const char* tag);

}  // namespace Legge190

class TXMLMembroType : public Legge190::Nodo {
 public:
  explicit TXMLMembroType(pugi::xml_node node);
  QString CodiceFiscale() const { return Testo("codiceFiscale"); }
  void SetCodiceFiscale(const QString& v) const { ImpostaTesto("codiceFiscale", v); }
  QString IdentificativoFiscaleEstero() const { return Testo("identificativoFiscaleEstero"); }
  void SetIdentificativoFiscaleEstero(const QString& v) const { ImpostaTesto("identificativoFiscaleEstero", v); }
  QString RagioneSociale() const { return Testo("ragioneSociale"); }
  void SetRagioneSociale(const QString& v) const { ImpostaTesto("ragioneSociale", v); }
  QString Ruolo() const { return Testo("ruolo"); }
  void SetRuolo(const QString& v) const { ImpostaTesto("ruolo", v); }
};
using TXMLMembroTypeList = Legge190::Lista<TXMLMembroType>;

// A single supplier: a participant or an awardee.
class TXMLSingoloType : public Legge190::Nodo {
 public:
  explicit TXMLSingoloType(pugi::xml_node node);
  QString CodiceFiscale() const { return Testo("codiceFiscale"); }
  void SetCodiceFiscale(const QString& v) const { ImpostaTesto("codiceFiscale", v); }
  QString IdentificativoFiscaleEstero() const { return Testo("identificativoFiscaleEstero"); }
  void SetIdentificativoFiscaleEstero(const QString& v) const { ImpostaTesto("identificativoFiscaleEstero", v); }
  QString RagioneSociale() const { return Testo("ragioneSociale"); }
  void SetRagioneSociale(const QString& v) const { ImpostaTesto("ragioneSociale", v); }
};
using TXMLPartecipanteType = TXMLSingoloType;
using TXMLAggiudicatarioType = TXMLSingoloType;
using TXMLPartecipanteTypeList = Legge190::Lista<TXMLPartecipanteType>;
using TXMLAggiudicatarioTypeList = Legge190::Lista<TXMLAggiudicatarioType>;

// A grouping of suppliers, each member with its role.
class TXMLRaggruppamentoType : public Legge190::Nodo {
 public:
  explicit TXMLRaggruppamentoType(pugi::xml_node node);
  TXMLMembroTypeList Membro() const;
};
using TXMLAggiudicatarioRaggruppamentoType = TXMLRaggruppamentoType;
using TXMLRaggruppamentoTypeList = Legge190::Lista<TXMLRaggruppamentoType>;
using TXMLAggiudicatarioRaggruppamentoTypeList = Legge190::Lista<TXMLAggiudicatarioRaggruppamentoType>;

class TXMLPartecipantiType : public Legge190::Nodo {
 public:
  explicit TXMLPartecipantiType(pugi::xml_node node);
  TXMLRaggruppamentoTypeList Raggruppamento() const;
  TXMLPartecipanteTypeList Partecipante() const;
};

class TXMLAggiudicatariType : public Legge190::Nodo {
 public:
  explicit TXMLAggiudicatariType(pugi::xml_node node);
  TXMLAggiudicatarioRaggruppamentoTypeList AggiudicatarioRaggruppamento() const;
  TXMLAggiudicatarioTypeList Aggiudicatario() const;
};

class TXMLStrutturaProponenteType : public Legge190::Nodo {
 public:
  explicit TXMLStrutturaProponenteType(pugi::xml_node node);
  QString CodiceFiscaleProp() const { return Testo("codiceFiscaleProp"); }
  void SetCodiceFiscaleProp(const QString& v) const { ImpostaTesto("codiceFiscaleProp", v); }
  QString Denominazione() const { return Testo("denominazione"); }
  void SetDenominazione(const QString& v) const { ImpostaTesto("denominazione", v); }
};

class TXMLTempiCompletamentoType : public Legge190::Nodo {
 public:
  explicit TXMLTempiCompletamentoType(pugi::xml_node node);
  QString DataInizio() const { return Testo("dataInizio"); }
  void SetDataInizio(const QString& v) const { ImpostaTesto("dataInizio", v); }
  QString DataUltimazione() const { return Testo("dataUltimazione"); }
  void SetDataUltimazione(const QString& v) const { ImpostaTesto("dataUltimazione", v); }
};

class TXMLLottoType : public Legge190::Nodo {
 public:
  explicit TXMLLottoType(pugi::xml_node node);
  QString Cig() const { return Testo("cig"); }
  void SetCig(const QString& v) const { ImpostaTesto("cig", v); }
  QString Oggetto() const { return Testo("oggetto"); }
  void SetOggetto(const QString& v) const { ImpostaTesto("oggetto", v); }
  QString SceltaContraente() const { return Testo("sceltaContraente"); }
  void SetSceltaContraente(const QString& v) const { ImpostaTesto("sceltaContraente", v); }
  QString ImportoAggiudicazione() const { return Testo("importoAggiudicazione"); }
  void SetImportoAggiudicazione(const QString& v) const { ImpostaTesto("importoAggiudicazione", v); }
  QString ImportoSommeLiquidate() const { return Testo("importoSommeLiquidate"); }
  void SetImportoSommeLiquidate(const QString& v) const { ImpostaTesto("importoSommeLiquidate", v); }
  TXMLStrutturaProponenteType StrutturaProponente() const;
  TXMLPartecipantiType Partecipanti() const;
  TXMLAggiudicatariType Aggiudicatari() const;
  TXMLTempiCompletamentoType TempiCompletamento() const;
};
using TXMLLottoTypeList = Legge190::Lista<TXMLLottoType>;

class TXMLDataType : public Legge190::Nodo {
 public:
  explicit TXMLDataType(pugi::xml_node node);
  TXMLLottoTypeList Lotto() const;
};

class TXMLMetadataType : public Legge190::Nodo {
 public:
  explicit TXMLMetadataType(pugi::xml_node node);
  QString Titolo() const { return Testo("titolo"); }
  void SetTitolo(const QString& v) const { ImpostaTesto("titolo", v); }
  QString Abstract() const { return Testo("abstract"); }
  void SetAbstract(const QString& v) const { ImpostaTesto("abstract", v); }
  QString DataPubblicazioneDataset() const { return Testo("dataPubblicazioneDataset"); }
  void SetDataPubblicazioneDataset(const QString& v) const { ImpostaTesto("dataPubblicazioneDataset", v); }
  QString EntePubblicatore() const { return Testo("entePubblicatore"); }
  void SetEntePubblicatore(const QString& v) const { ImpostaTesto("entePubblicatore", v); }
  QString DataUltimoAggiornamentoDataset() const { return Testo("dataUltimoAggiornamentoDataset"); }
  void SetDataUltimoAggiornamentoDataset(const QString& v) const { ImpostaTesto("dataUltimoAggiornamentoDataset", v); }
  int AnnoRiferimento() const { return Testo("annoRiferimento").toInt(); }
  void SetAnnoRiferimento(int year) const { ImpostaTesto("annoRiferimento", QString::number(year)); }
  QString UrlFile() const { return Testo("urlFile"); }
  void SetUrlFile(const QString& v) const { ImpostaTesto("urlFile", v); }
  QString Licenza() const { return Testo("licenza"); }
  void SetLicenza(const QString& v) const { ImpostaTesto("licenza", v); }
};

class TXMLPubblicazioneType : public Legge190::Nodo {
 public:
  explicit TXMLPubblicazioneType(pugi::xml_node node);
  TXMLMetadataType Metadata() const;
  TXMLDataType Data() const;
};

// The document that holds a publication; it owns every node the binding
// classes above point into, so it must outlive them.
class TXMLDocumentoLegge190 {
 public:
  TXMLDocumentoLegge190();
  TXMLPubblicazioneType Pubblicazione() const;
  // The document as UTF-8 text, with its declaration, one element a line.
  QByteArray Testo() const;
  // Writes the document to a temporary file beside path and renames it over
  // path only when every byte is written: a failed save leaves path as it was.
  KvStatus Salva(const QString& path) const;

 private:
  pugi::xml_document m_doc;
};

// A new empty publication: the XML declaration (version 1.0, UTF-8) and the
// document element with its schema location and namespace declarations.
std::unique_ptr<TXMLDocumentoLegge190> NuovaPubblicazione();
