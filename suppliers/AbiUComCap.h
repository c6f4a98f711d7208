#pragma once

#include <QObject>
#include <QString>

#include <functional>

class TKvDBEdit;
class TKvDBLookupEdit;
class TKvQueryCollection;
class TfrKvDBFrame;
struct TComCapFraType;

// Municipality, CAP and fraction of an address being typed (an office, a
// payee; the municipality searched among the places of the row's state),
// and the record that remembers the municipality/CAP/fraction link
// behind them:
// - choosing a municipality with one link takes its CAP and fraction, with
//   none or several empties both (the record keeps only the municipality);
// - F8 in the CAP or fraction field lists the links of the municipality and
//   takes the chosen one (starting an edit when it changed while browsing);
// - typing in the CAP forgets the link and empties the fraction; typing in
//   the fraction forgets the link and the fraction's id.
// The row's ISRPCID, ISTAID, SCOMDESC, SPROSIGLA, SCAPVALUE and SFRAQUADESC
// follow, so the grid shows what will be stored.
class TComCapFraEdit : public QObject {
  Q_OBJECT
 public:
  TComCapFraEdit(TfrKvDBFrame& frame, TKvDBLookupEdit& comune, TKvDBEdit& cap, TKvDBEdit& frazione,
                 TComCapFraType& record);

  // The F8 search; true when a link was chosen.
  bool CercaCapFrazione();
  // The municipality just chosen (what the lookup does after a choice).
  void ComuneScelto(int iSrpcId);

  // Before the row is posted: the record takes the municipality and the
  // trimmed CAP and fraction, and the link is found or made by risolvi
  // (no municipality: no link). False when a municipality is set and no
  // link could be made; the row must not be stored without its address.
  bool Risolvi(const std::function<int(TComCapFraType&)>& risolvi);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void scriviRiga(const QString& campo, const QVariant& valore);
  // The record's link, CAP and fraction into the row.
  void scriviLegame();
  void capDigitato(const QString& testo);
  void frazioneDigitata(const QString& testo);

  TfrKvDBFrame& m_frame;
  TKvDBLookupEdit& m_comune;
  TKvDBEdit& m_cap;
  TKvDBEdit& m_frazione;
  TComCapFraType& m_record;
};
