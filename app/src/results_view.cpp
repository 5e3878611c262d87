#include "results_view.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QResizeEvent>
#include <string>
#include <vector>

#include "koru/platform/codepage.h"
#include "main_frame.h"
#include "pelo98_app.h"
#include "pelo98_doc.h"

namespace koru::app {

CResultsView::CResultsView(CMainFrame* frame, CPELO98Doc* document, int id)
    : CView(frame, document, id), m_wndList(new QListWidget(this)) {
  m_font.setFamily(QStringLiteral("Times New Roman"));
  m_font.setPixelSize(12);
  m_font.setWeight(QFont::Normal);
  m_wndList->setObjectName(QStringLiteral("list%1").arg(kListBoxId));
  m_wndList->setFont(m_font);
  m_wndList->setFrameShape(QFrame::Box);
  m_wndList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m_wndList->setSelectionMode(QAbstractItemView::SingleSelection);
  m_wndList->setGeometry(0, 0, 100, 100);
  connect(m_wndList, &QListWidget::itemDoubleClicked, this, [this] { OnOpen(); });
  m_wndList->installEventFilter(this);
  setFocusProxy(m_wndList);
}

bool CResultsView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_wndList && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      OnOpen();
      return true;
    }
  }
  return CView::eventFilter(watched, event);
}

void CResultsView::resizeEvent(QResizeEvent* event) {
  const QSize size = event->size();
  m_wndList->setGeometry(0, kCountLineHeight, size.width(), size.height() - kCountLineHeight);
  CView::resizeEvent(event);
}

void CResultsView::OnUpdate() {
  CPELO98Doc* doc = GetDocument();
  // The titles of one search do not change: the list is filled once per
  // search, and so keeps its selection and scroll position in between.
  const int handle = static_cast<int>(doc->GetQuery().GetResultList());
  if (m_nFilledSerial != doc->GetSearchSerial() || m_hFilledList != handle || m_wndList->count() == 0) {
    m_nFilledSerial = doc->GetSearchSerial();
    m_hFilledList = handle;
    m_wndList->clear();
    std::vector<std::string> titles;
    doc->GetQuery().GetTitles(titles);
    for (std::size_t i = 0; i < titles.size(); ++i) {
      const QString title = QString::fromStdString(platform::cp1252_to_utf8_display(titles[i]));
      m_wndList->addItem(QStringLiteral("%1. %2").arg(i + 1).arg(title));
    }
    doc->SetResultCount(static_cast<int>(titles.size()));
    // Return opens the first paper straight away.
    if (m_wndList->count() > 0) m_wndList->setCurrentRow(0);
  }
  MarkOpened();
  doc->SetTitle(QStringLiteral("Result List "));
  update();
}

void CResultsView::MarkOpened() {
  const CPELO98Doc* doc = GetDocument();
  for (int row = 0; row < m_wndList->count(); ++row) {
    QListWidgetItem* item = m_wndList->item(row);
    const bool opened = doc->IsOpened(row);
    // The colour of a visited link, and a word for those who do not see it.
    item->setForeground(opened ? QBrush(QColor(0x55, 0x1a, 0x8b)) : QBrush());
    item->setToolTip(opened ? QStringLiteral("Opened") : QString());
    item->setData(kOpenedRole, opened);
  }
}

void CResultsView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(m_font);
  painter.drawText(QRect(0, 0, 300, kCountLineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Found %1 results").arg(GetDocument()->GetResultCount()));
}

void CResultsView::OnOpen() {
  const int selection = m_wndList->currentRow();
  if (selection < 0 || m_wndList->selectedItems().isEmpty()) return;
  CMainFrame* frame = GetFrame();
  frame->SetReady(false);
  CPELO98App::BeginWaitCursor();
  if (GetDocument()->OpenPaper(selection) != CPELO98Doc::OpenOutcome::kOpened) {
    // The user has been told why; nothing will load, so nothing would give
    // the frame back its commands. The list stays for another choice.
    frame->SetReady(true);
    CPELO98App::EndWaitCursor();
    return;
  }
  GetDocument()->SetCurrentPosition(selection);
  QMetaObject::invokeMethod(frame, [frame] { frame->ShowDocumentPane(); }, Qt::QueuedConnection);
}

}  // namespace koru::app
