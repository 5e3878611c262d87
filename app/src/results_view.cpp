#include "results_view.h"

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
}

void CResultsView::resizeEvent(QResizeEvent* event) {
  const QSize size = event->size();
  m_wndList->setGeometry(0, kCountLineHeight, size.width(), size.height() - kCountLineHeight);
  CView::resizeEvent(event);
}

void CResultsView::OnUpdate() {
  m_wndList->clear();
  std::vector<std::string> titles;
  GetDocument()->GetQuery().GetTitles(titles);
  for (std::size_t i = 0; i < titles.size(); ++i) {
    const QString title = QString::fromStdString(platform::cp1252_to_utf8_display(titles[i]));
    m_wndList->addItem(QStringLiteral("%1. %2").arg(i + 1).arg(title));
  }
  GetDocument()->SetResultCount(static_cast<int>(titles.size()));
  GetDocument()->SetTitle(QStringLiteral("Result List "));
  update();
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
  if (!GetDocument()->WriteDocument(selection)) {
    // Nothing will load, so nothing would give the frame back its commands.
    frame->SetReady(true);
    CPELO98App::EndWaitCursor();
    return;
  }
  GetDocument()->SetCurrentPosition(selection);
  QMetaObject::invokeMethod(frame, [frame] { frame->ShowDocumentPane(); }, Qt::QueuedConnection);
}

}  // namespace koru::app
