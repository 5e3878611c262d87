// The search form: six fields and a paper category over a background
// picture, three picture buttons, and picture areas that open web pages.
// It turns the filled-in form into a request for the search service.
#pragma once

#include <QLineEdit>
#include <array>
#include <vector>

#include "koru/search/query.h"
#include "picture_layout.h"
#include "single_picture.h"
#include "view.h"

class QComboBox;

namespace koru::app {

class CPictureButton;

class CPELO98View : public CView {
  Q_OBJECT

 public:
  static constexpr int kFirstEditId = 0x1234;
  static constexpr int kEditCount = 6;
  static constexpr int kCategoryId = 0x123A;

  CPELO98View(CMainFrame* frame, CPELO98Doc* document, int id);

  bool OnCommand(int id) override;
  std::optional<bool> OnUpdateCommand(int id) const override;
  void OnInitialUpdate() override;
  void OnUpdate() override;

  // The request of the filled-in form, texts in the textbase code page
  // ("qtype" not included).
  search::RequestMap BuildRequest() const;
  void OnSearch();
  void OnReset();
  bool HasText() const;

  // Edit 0x1234 + INDEX, and the key it is sent under ("000", "002" ... "006").
  QLineEdit* GetEdit(int index) const { return m_edits[static_cast<std::size_t>(index)]; }
  static std::string RequestKey(int editId);
  // The label the form's picture shows beside edit 0x1234 + INDEX.
  static QString FieldLabel(int index);
  QComboBox* GetCategory() const { return m_category; }
  CPictureButton* GetButton(int index) const { return m_buttons[static_cast<std::size_t>(index)]; }
  static const std::vector<HotArea>& HotAreas();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void PlaceControls(QSize client);
  void OnFilePrint();

  std::array<QLineEdit*, kEditCount> m_edits{};
  QComboBox* m_category = nullptr;
  std::array<CPictureButton*, 3> m_buttons{};
  CSinglePicture m_picture;
};

}  // namespace koru::app
