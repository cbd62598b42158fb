/*
 * The batch window's widgets and the view half of TBatchWindowModel. Each button press, price
 * edit, tag choice and drop is wrapped in Run and handed to the model, and the model answers
 * through the Show, Choose, Ask and Confirm methods, which fill the table, the preview, the folder
 * label and the progress bar. While ShowRunning(true) holds, a zero-interval timer calls RunStep,
 * so the run moves one RunNext per tick and the event loop keeps turning between rows. FFilling is
 * set while this code writes the table itself, so the cellChanged signals those writes raise are
 * not taken as the user's price edits. Paths cross between Qt and the model in the local file
 * encoding through LocalPath and FromLocalPath.
 */
#include "app/qt/BatchWindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDropEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/qt/Controls.h"
#include "app/qt/Dialogs.h"
#include "app/qt/MainWindow.h"
#include "app/qt/PictureBox.h"
#include "app/qt/QtCanvas.h"
#include "platform/SystemPaths.h"
#include "window/ErrorText.h"

namespace korvel::app {

namespace {

QString Text(const char* text) { return QString::fromUtf8(text); }
QString Text(const std::string& text) { return QString::fromStdString(text); }

// The table's columns in their left-to-right order; each value is the column index passed to item,
// cellWidget and the header.
enum Column { kThumbnailColumn, kNameColumn, kPriceColumn, kTagColumn, kStateColumn };

// The card drawn as the main window draws it, then made small for its row.
QPixmap Thumbnail(const TVxDIB& Card) {
  // A new QImage holds undefined pixels, so it is filled white first and whatever the card does
  // not paint stays white.
  QImage image(Card.GetWidth(), Card.GetHeight(), QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    // The painter lives only in this block, so it has finished with the image before the image is
    // scaled below.
    QPainter painter(&image);
    QtCanvas canvas(painter);
    try {
      const_cast<TVxDIB&>(Card).Draw(canvas, TRect{0, 0, Card.GetWidth(), Card.GetHeight()});
    } catch (const std::exception&) {
      // A row whose card cannot be drawn shows a blank thumbnail; its state says the rest.
    }
  }
  // scaledToHeight keeps the card's proportions: the width follows from the height.
  return QPixmap::fromImage(image.scaledToHeight(kBatchThumbnailHeight, Qt::SmoothTransformation));
}

QPushButton* NewButton(QWidget* parent, const QString& name, const char* caption) {
  auto* button = new QPushButton(Text(caption), parent);
  button->setObjectName(name);
  return button;
}

}  // namespace

TBatchForm::TBatchForm(Dialogs& DialogSeam, TBatchSource Source, QWidget* parent)
    : QWidget(parent, Qt::Window), FDialogs(DialogSeam), FModel(*this, std::move(Source)) {
  setObjectName(QStringLiteral("BatchForm"));
  setWindowTitle(Text(kBatchWindowCaption));
  setAcceptDrops(true);
  CreateControls();
  FModel.Start();
}

TBatchForm::~TBatchForm() = default;

void TBatchForm::CreateControls() {
  auto* top = new QHBoxLayout;
  AddButton = NewButton(this, QStringLiteral("AddButton"), kBatchAddCaption);
  RemoveButton = NewButton(this, QStringLiteral("RemoveButton"), kBatchRemoveCaption);
  OpenListButton = NewButton(this, QStringLiteral("OpenListButton"), kBatchOpenListCaption);
  SaveListButton = NewButton(this, QStringLiteral("SaveListButton"), kBatchSaveListCaption);
  for (auto* button : {AddButton, RemoveButton, OpenListButton, SaveListButton}) top->addWidget(button);
  top->addStretch();

  CardTable = new QTableWidget(0, 5, this);
  CardTable->setObjectName(QStringLiteral("CardTable"));
  QStringList headers;
  for (const char* caption : kBatchColumnCaptions) headers << Text(caption);
  CardTable->setHorizontalHeaderLabels(headers);
  CardTable->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Icons get the card's 74 by 94 proportions at the thumbnail height, with integer division: a
  // height of 94 gives a width of 74.
  CardTable->setIconSize(QSize(kBatchThumbnailHeight * 74 / 94, kBatchThumbnailHeight));
  // Rows are 4 pixels taller than a thumbnail so the icon fits inside the row.
  CardTable->verticalHeader()->setDefaultSectionSize(kBatchThumbnailHeight + 4);
  CardTable->verticalHeader()->hide();
  // Only the price cells can actually be edited, because FillRow clears ItemIsEditable on every
  // other column's items.
  CardTable->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
  auto* header = CardTable->horizontalHeader();
  header->setSectionResizeMode(kThumbnailColumn, QHeaderView::ResizeToContents);
  header->resizeSection(kNameColumn, 150);
  header->resizeSection(kPriceColumn, 70);
  header->resizeSection(kTagColumn, 70);
  header->setStretchLastSection(true);
  // cellChanged also fires when the code sets a cell's text, and PriceEdited filters those calls
  // out.
  connect(CardTable, &QTableWidget::cellChanged, this, &TBatchForm::PriceEdited);
  CardTable->installEventFilter(this);
  connect(CardTable, &QTableWidget::currentCellChanged, this,
          [this](int row, int, int previous, int) {
            // Moving between columns of one row also emits this signal, so only a change of row
            // reaches the model. A row of -1, when the current cell goes away, is passed on as
            // well.
            if (row != previous) Run([this, row] { FModel.Select(row); });
          });

  // The selected card, stamped, three times its size.
  auto* previewFrame = new QFrame(this);
  previewFrame->setObjectName(QStringLiteral("PreviewFrame"));
  previewFrame->setFrameStyle(QFrame::Box | QFrame::Sunken);
  // The preview is one card, 74 by 94 pixels, times kBatchPreviewScale in each direction.
  const QSize previewSize(74 * kBatchPreviewScale, 94 * kBatchPreviewScale);
  Preview = new PictureBox(previewFrame);
  Preview->setObjectName(QStringLiteral("Preview"));
  Preview->SetScale(kBatchPreviewScale);
  Preview->setFixedSize(previewSize);
  auto* frameLayout = new QVBoxLayout(previewFrame);
  frameLayout->setContentsMargins(2, 2, 2, 2);
  frameLayout->addWidget(Preview);
  PreviewText = new QLabel(this);
  PreviewText->setObjectName(QStringLiteral("PreviewText"));
  PreviewText->setWordWrap(true);
  PreviewText->setFixedWidth(previewSize.width() + 6);
  auto* previewColumn = new QVBoxLayout;
  previewColumn->addWidget(previewFrame);
  previewColumn->addWidget(PreviewText);
  previewColumn->addStretch();

  auto* middle = new QHBoxLayout;
  middle->addWidget(CardTable, 1);
  middle->addLayout(previewColumn);

  auto* folderRow = new QHBoxLayout;
  auto* folderLabel = new QLabel(Text(kBatchOutputLabel), this);
  folderLabel->setObjectName(QStringLiteral("OutputFolderLabel"));
  OutputFolder = new QLabel(this);
  OutputFolder->setObjectName(QStringLiteral("OutputFolder"));
  OutputFolder->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  OutputFolderButton = NewButton(this, QStringLiteral("OutputFolderButton"), kBatchOutputButtonCaption);
  folderRow->addWidget(folderLabel);
  folderRow->addWidget(OutputFolder, 1);
  folderRow->addWidget(OutputFolderButton);

  auto* runRow = new QHBoxLayout;
  Progress = new QProgressBar(this);
  Progress->setObjectName(QStringLiteral("Progress"));
  RunButton = NewButton(this, QStringLiteral("RunButton"), kBatchRunCaption);
  AbortButton = NewButton(this, QStringLiteral("AbortButton"), kBatchAbortCaption);
  runRow->addWidget(Progress, 1);
  runRow->addWidget(RunButton);
  runRow->addWidget(AbortButton);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  // Only the middle row gets the stretch, so a taller window gives its extra height to the table
  // and preview.
  layout->addLayout(middle, 1);
  layout->addLayout(folderRow);
  layout->addLayout(runRow);
  resize(760, 420);

  RunTimer = new QTimer(this);
  RunTimer->setObjectName(QStringLiteral("RunTimer"));
  // An interval of 0 fires on each pass of the event loop, which keeps the run moving without
  // blocking input.
  RunTimer->setInterval(0);
  connect(RunTimer, &QTimer::timeout, this, &TBatchForm::RunStep);

  connect(AddButton, &QPushButton::clicked, this, [this] { Run([this] { FModel.AddExecute(); }); });
  connect(RemoveButton, &QPushButton::clicked, this, [this] {
    std::vector<int> rows;
    // The selected rows are read now and captured by value, so the command works on the selection
    // as it was at the click.
    for (const QModelIndex& index : CardTable->selectionModel()->selectedRows()) rows.push_back(index.row());
    Run([this, rows] { FModel.RemoveRows(rows); });
  });
  connect(OpenListButton, &QPushButton::clicked, this,
          [this] { Run([this] { FModel.OpenListExecute(); }); });
  connect(SaveListButton, &QPushButton::clicked, this,
          [this] { Run([this] { FModel.SaveListExecute(); }); });
  connect(OutputFolderButton, &QPushButton::clicked, this,
          [this] { Run([this] { FModel.ChooseOutputFolderExecute(); }); });
  connect(RunButton, &QPushButton::clicked, this, [this] { Run([this] { FModel.StartRun(); }); });
  connect(AbortButton, &QPushButton::clicked, this, [this] { FModel.Abort(); });
}

void TBatchForm::Run(const std::function<void()>& Command) { FModel.Run(Command); }

void TBatchForm::RunStep() {
  // A false result from the model's Run ends the run through Abort, rather than leaving the next
  // tick to call RunNext again.
  if (!FModel.Run([this] { FModel.RunNext(); })) FModel.Abort();
}

void TBatchForm::DropFiles(const QStringList& Paths) {
  std::vector<std::string> paths;
  // Paths are turned into the local file encoding before they are captured, since the model works
  // in std::string.
  for (const QString& path : Paths) paths.push_back(LocalPath(path));
  Run([this, paths] { FModel.DropFiles(paths); });
}

bool TBatchForm::eventFilter(QObject* watched, QEvent* event) {
  // Delete in the table removes the selected rows as 削除 does (a cell being edited takes its own
  // keys: they go to its editor, not to the table).
  if (watched == CardTable && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->matches(QKeySequence::Delete) && RemoveButton->isEnabled()) {
    // Going through the button uses its own handler. The isEnabled check above means Delete does
    // nothing during a run, because ShowRunning disables the button then.
    RemoveButton->click();
    // Returning true keeps the table from handling the Delete key itself.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TBatchForm::closeEvent(QCloseEvent* event) {
  // A run does not go on behind a closed window.
  FModel.Abort();
  event->accept();
}

void TBatchForm::dragEnterEvent(QDragEnterEvent* event) { AcceptDropAsCopy(event); }

void TBatchForm::dragMoveEvent(QDragMoveEvent* event) { AcceptDropAsCopy(event); }

void TBatchForm::dropEvent(QDropEvent* event) {
  if (AcceptDropAsCopy(event)) DropFiles(DroppedFiles(event));
}

void TBatchForm::PriceEdited(int Row, int Column) {
  // Writes made by FillRow or ShowRows, and changes to any column other than price, are not the
  // user's price edits.
  if (FFilling || Column != kPriceColumn) return;
  // The price cell always exists here, since FillRow creates it before setting its text.
  const std::string text = CardTable->item(Row, Column)->text().toStdString();
  Run([this, Row, text] { FModel.SetPriceText(Row, text); });
}

void TBatchForm::FillRow(int Index, const TBatchRow& Row) {
  // setText on the price cell raises cellChanged, so FFilling stays set for the whole fill.
  FFilling = true;
  // Cells are created on first use; every column except price is made read-only at creation.
  auto item = [&](int column) {
    QTableWidgetItem* cell = CardTable->item(Index, column);
    if (!cell) {
      cell = new QTableWidgetItem;
      if (column != kPriceColumn) cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
      CardTable->setItem(Index, column, cell);
    }
    return cell;
  };
  QTableWidgetItem* thumbnail = item(kThumbnailColumn);
  // A thumbnail is drawn only while the cell has no icon. ShowRows empties the table first, so a
  // full refresh draws thumbnails again, but a single ShowRow keeps the old one.
  if (Row.Thumbnail && thumbnail->icon().isNull())
    thumbnail->setIcon(QIcon(Thumbnail(Row.Thumbnail->OriginalDIB())));
  QTableWidgetItem* name = item(kNameColumn);
  name->setText(Text(FileNameOf(Row.Card)));
  // The cell shows only the file name; the tooltip holds the whole path.
  name->setToolTip(FromLocalPath(Row.Card));
  item(kPriceColumn)->setText(Text(BatchPriceText(Row)));
  // Each row's tag box is made once and reused. Index 0 is the price tag and index 1 is sold out,
  // matching the mapping in the handler and at setCurrentIndex.
  auto* tag = qobject_cast<QComboBox*>(CardTable->cellWidget(Index, kTagColumn));
  if (!tag) {
    tag = new QComboBox;
    tag->setObjectName(QStringLiteral("TagBox%1").arg(Index));
    tag->addItems({Text(kPriceTagName), Text(kSoldOutTagName)});
    CardTable->setCellWidget(Index, kTagColumn, tag);
    // activated fires only on a choice made by the user, not on setCurrentIndex, so filling the
    // row does not send a SetKind back to the model.
    connect(tag, &QComboBox::activated, this, [this, tag](int kind) {
      // The row the box stands in now: rows above it may have gone.
      for (int row = 0; row < CardTable->rowCount(); ++row)
        if (CardTable->cellWidget(row, kTagColumn) == tag)
          Run([this, row, kind] { FModel.SetKind(row, kind == 1 ? TTagKind::SoldOut : TTagKind::Price); });
    });
  }
  tag->setCurrentIndex(Row.Tag.Kind == TTagKind::SoldOut ? 1 : 0);
  QTableWidgetItem* state = item(kStateColumn);
  state->setText(Text(BatchStateText(Row)));
  state->setToolTip(state->text());
  // Rows other than failed ones get the default brush, so a row that stops failing loses its red.
  state->setForeground(Row.State == TBatchState::Failed ? QBrush(Qt::red) : QBrush());
  FFilling = false;
}

void TBatchForm::ShowRows(const std::vector<TBatchRow>& Rows) {
  FFilling = true;
  // Emptying the table first discards every old item, icon and tag box, so FillRow builds each row
  // from scratch.
  CardTable->setRowCount(0);
  CardTable->setRowCount(static_cast<int>(Rows.size()));
  FFilling = false;
  for (std::size_t i = 0; i < Rows.size(); ++i) FillRow(static_cast<int>(i), Rows[i]);
}

void TBatchForm::ShowRow(int Index, const TBatchRow& Row) { FillRow(Index, Row); }

void TBatchForm::ShowPreview(const TVxDIB& Card) {
  Preview->Show(Card);
  PreviewText->clear();
}

void TBatchForm::ClearPreview(const std::string& Why) {
  Preview->Clear();
  PreviewText->setText(Text(Why));
}

void TBatchForm::ShowOutputFolder(const std::string& Folder) {
  OutputFolder->setText(Folder.empty() ? Text(kBatchNoFolderText) : FromLocalPath(Folder));
}

void TBatchForm::ShowProgress(int Done, int Total) {
  // A range of 0 to 0 would turn the bar into a busy indicator, so an empty run uses 0 to 1:
  // ShowProgress(0, 0) shows an empty bar.
  Progress->setRange(0, Total > 0 ? Total : 1);
  Progress->setValue(Done);
}

void TBatchForm::ShowRunning(bool Running) {
  // During a run every command is disabled except 中止, and cell editing is switched off, so the
  // rows cannot change under RunNext.
  for (QWidget* control : {static_cast<QWidget*>(AddButton), static_cast<QWidget*>(RemoveButton),
                           static_cast<QWidget*>(OpenListButton), static_cast<QWidget*>(SaveListButton),
                           static_cast<QWidget*>(OutputFolderButton), static_cast<QWidget*>(RunButton)})
    control->setEnabled(!Running);
  CardTable->setEditTriggers(Running ? QAbstractItemView::NoEditTriggers
                                     : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                           QAbstractItemView::AnyKeyPressed);
  AbortButton->setEnabled(Running);
  // The timer runs only while a run does, so RunStep is never called outside one.
  if (Running)
    RunTimer->start();
  else
    RunTimer->stop();
}

std::vector<std::string> TBatchForm::ChooseOpenFiles(const std::string& Filter) {
  std::vector<std::string> files;
  for (const QString& file : FDialogs.OpenFileNames(this, Text(Filter))) files.push_back(LocalPath(file));
  return files;
}

std::optional<std::string> TBatchForm::ChooseOpenFile(const std::string& Filter,
                                                      const std::string& Initial) {
  const auto chosen = FDialogs.OpenFileName(this, Text(Filter), FromLocalPath(Initial));
  // A cancelled dialog comes back as nullopt, and so does any dialog that returns no name.
  if (!chosen) return std::nullopt;
  return LocalPath(*chosen);
}

std::optional<std::string> TBatchForm::ChooseSaveFile(const std::string& Filter,
                                                      const std::string& Initial) {
  const auto chosen = FDialogs.SaveFileName(this, Text(Filter), FromLocalPath(Initial));
  if (!chosen) return std::nullopt;
  return LocalPath(*chosen);
}

std::optional<std::string> TBatchForm::ChooseFolder(const std::string& Title,
                                                    const std::string& Initial) {
  const auto chosen = FDialogs.FolderName(this, Text(Title), FromLocalPath(Initial));
  if (!chosen) return std::nullopt;
  return LocalPath(*chosen);
}

TExistingAnswer TBatchForm::AskExisting(const std::string& Question) {
  QStringList buttons;
  for (const char* caption : kExistingButtonCaptions) buttons << Text(caption);
  // Answers go by button position in kExistingButtonCaptions. The default case covers -1 (Escape
  // or the close button) and any index past the second, all of which count as Abort.
  switch (FDialogs.Choose(this, Text(kBatchWindowCaption), Text(Question), buttons)) {
    case 0: return TExistingAnswer::Overwrite;
    case 1: return TExistingAnswer::Skip;
    default: return TExistingAnswer::Abort;
  }
}

bool TBatchForm::Confirm(const std::string& Title, const std::string& Question) {
  return FDialogs.Confirm(this, Text(Title), Text(Question));
}

void TBatchForm::ShowError(const std::string& Message) {
  FDialogs.ShowError(this, Text(kApplicationTitle), Text(Message));
}

}  // namespace korvel::app
