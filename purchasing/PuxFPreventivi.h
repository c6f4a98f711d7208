#pragma once

#include "KvResult.h"
#include "TfmKvChildDB.h"

#include <QList>
#include <QPointer>

#include <functional>

class QSplitter;
class QTabWidget;
class TdmPuxPreventivi;
class TfrPuxArtPreventivi;
class TfrPuxCdfPreventivo;
class TfrPuxFornitori;
class TfrPuxPreventivi;

// "Preventivi": the procedures of the working institute and financial year
// on top, and below the page control pcDettaglio with the invited suppliers
// ("Fornitori"), the requested articles ("Articoli") and the supply
// conditions ("Condizioni di Fornitura") of the current procedure. Refuses
// to open without a working institute and financial year.
//
// The frames of the pages follow the current procedure: before the list
// moves, each saves the row it is typing (a refused save keeps the list on
// its procedure); then each is told the new procedure and whether it is
// locked. A frame joins in one line:
//   frX = InstallaDettaglio(tsArticoli, new TfrX(tsArticoli));
// given that it offers SetPreventivo(int iPreId, bool bloccato) (-1: none)
// and KvStatus SalvaInSospeso().
class TfmPuxPreventivi : public TfmKvChildDB {
  Q_OBJECT
 public:
  explicit TfmPuxPreventivi(QWidget* parent = nullptr);
  ~TfmPuxPreventivi() override;

  TdmPuxPreventivi* dmPuxPreventivi;
  TfrPuxPreventivi* frPuxPreventivi;
  QSplitter* spPreventivi;
  QTabWidget* pcDettaglio;
  QWidget* tsFornitori;
  QWidget* tsArticoli;
  QWidget* tsCondizioni;
  TfrPuxArtPreventivi* frArtPreventivi;
  TfrPuxFornitori* frPuxFornitori;
  TfrPuxCdfPreventivo* frPuxCdfPreventivo;

  // A frame that follows the current procedure, in place of a page's
  // placeholder. Returns the frame.
  template <class Frame>
  Frame* InstallaDettaglio(QWidget* pagina, Frame* frame) {
    installa(pagina, frame, [frame](int id, bool bloccato) { frame->SetPreventivo(id, bloccato); },
             [frame] { return frame->SalvaInSospeso(); });
    return frame;
  }

  // "Crea Preventivo dalle Richieste": the period ("Scelta Date", the
  // financial year proposed), the wizard of the period's requests, and a
  // new procedure with the articles ticked there, shown on "Articoli".
  void CreaDaRichiesta();

  // The procedure the detail frames were last told (-1: none).
  int PreventivoDettagli() const { return m_preventivo; }

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormClose() override;

 private:
  struct Dettaglio {
    QPointer<QWidget> frame;
    std::function<void(int, bool)> imposta;
    std::function<KvStatus()> salva;
  };
  void installa(QWidget* pagina, QWidget* frame, std::function<void(int, bool)> imposta,
                std::function<KvStatus()> salva);
  // Tells the detail frames the current procedure, once each has saved the
  // row it was typing for the previous one.
  void seguiPreventivo(bool sempre);
  // Each detail frame saves the row it is typing; false (told) when one
  // could not.
  bool salvaDettagli();

  QList<Dettaglio> m_dettagli;
  int m_preventivo = -1;
  bool m_bloccato = false;
  bool m_seguendo = false;
};
