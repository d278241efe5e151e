#include "ui/tool_frame/window_placement.h"

#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <array>
#include <compare>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace ui {
namespace {

constexpr int kGap = 8;
// How far a window opens from one at the same spot: about a title bar.
constexpr int kCascade = 28;
// A window further than this from where it was put has been moved by the operator (the window
// manager only nudges it by its frame).
constexpr int kMovedBy = 48;
// How often a window is placed per showing: once as it shows, then as its frame and content
// settle.
constexpr int kMostPlacings = 12;
// How long after it shows a window's frame is looked at on a timer: 30 looks 100 ms apart.
constexpr int kSettleLookMs = 100;
constexpr int kSettleLooks = 30;
constexpr char kCoverableProperty[] = "oscyloskop_coverable";

long long Shared(const QRect& a, const QRect& b) {
  const QRect both = a.intersected(b);
  return both.isEmpty() ? 0 : static_cast<long long>(both.width()) * both.height();
}

// The sizes tried: the window's own, and where it is too large for the room beside the main
// window (right, left, below, above) but its content fits there, that room.
std::vector<QSize> SizesTried(const ToolScene& scene, QSize size, QSize least) {
  const QRect& area = scene.area;
  const QRect& main = scene.main;
  std::vector<QSize> sizes{size};
  const int right = area.right() - main.right() - kGap, left = main.left() - kGap - area.left();
  const int below = area.bottom() - main.bottom() - kGap, above = main.top() - kGap - area.top();
  for (const int room : {right, left}) {
    if (room < size.width() && room >= least.width()) sizes.emplace_back(room, size.height());
  }
  for (const int room : {below, above}) {
    if (room < size.height() && room >= least.height()) sizes.emplace_back(size.width(), room);
  }
  return sizes;
}

// Each spot taken into [low, high], sorted, each once.
std::vector<int> Within(std::vector<int> spots, int low, int high) {
  high = std::max(low, high);
  for (int& at : spots) at = std::clamp(at, low, high);
  std::sort(spots.begin(), spots.end());
  spots.erase(std::unique(spots.begin(), spots.end()), spots.end());
  return spots;
}

// The spots worth trying for a window of size `tried`, as its left edges and top edges: beside
// the main window, its controls and the open windows, cascaded from each open window, and the
// area's edges; each taken into the area.
struct Spots {
  std::vector<int> xs, ys;
};

Spots SpotsFor(const ToolScene& scene, QSize tried) {
  const QRect& area = scene.area;
  const QRect& main = scene.main;
  const int w = tried.width(), h = tried.height();
  std::vector<int> xs{main.right() + 1 + kGap,
                      main.left() - kGap - w,
                      area.left(),
                      area.right() + 1 - w,
                      main.left(),
                      main.right() + 1 - w};
  std::vector<int> ys{main.top(), area.top(), area.bottom() + 1 - h, main.bottom() + 1 + kGap,
                      main.top() - kGap - h};
  for (const QRect& control : scene.controls) {
    xs.insert(xs.end(), {control.left() - w, control.right() + 1});
    ys.insert(ys.end(), {control.top() - h, control.bottom() + 1});
  }
  for (const QRect& open : scene.open) {
    xs.insert(xs.end(), {open.left() + kCascade, open.right() + 1 + kGap, open.left() - kGap - w});
    ys.insert(ys.end(), {open.top() + kCascade, open.bottom() + 1 + kGap, open.top() - kGap - h});
  }
  return {Within(std::move(xs), area.left(), area.right() + 1 - w),
          Within(std::move(ys), area.top(), area.bottom() + 1 - h)};
}

// How good a spot is: smaller is better, compared member by member in this order.
struct Score {
  int stacked;           // 1 on the spot of an open window (its corner within a cascade step)
  long long onControls;  // the controls covered
  long long onMain;      // the main window covered
  long long onOpen;      // the open windows covered
  long long shrunk;      // how much smaller than the window's own size
  int side;              // of the main window: right, left, below, above, none (0 to 4)
  int fromFirstSpot;     // how far from that side's first spot: level with the main window's
                         // top or left edge, a gap from it (for none, the right side's)
  auto operator<=>(const Score&) const = default;
};

// The score of the window at `spot`, whose own size is `size`.
Score ScoreOf(const ToolScene& scene, const QRect& spot, QSize size) {
  const QRect& main = scene.main;
  const int w = spot.width(), h = spot.height();
  Score score{};
  for (const QRect& control : scene.controls) score.onControls += Shared(spot, control);
  for (const QRect& open : scene.open) {
    if (std::abs(open.left() - spot.left()) < kCascade &&
        std::abs(open.top() - spot.top()) < kCascade) {
      score.stacked = 1;
    }
    score.onOpen += Shared(spot, open);
  }
  score.onMain = Shared(spot, main);
  score.shrunk =
      static_cast<long long>(size.width()) * size.height() - static_cast<long long>(w) * h;
  score.side = spot.left() > main.right()   ? 0
               : spot.right() < main.left() ? 1
               : spot.top() > main.bottom() ? 2
               : spot.bottom() < main.top() ? 3
                                            : 4;
  const std::array<QPoint, 5> firstSpots{
      QPoint(main.right() + 1 + kGap, main.top()), QPoint(main.left() - kGap - w, main.top()),
      QPoint(main.left(), main.bottom() + 1 + kGap), QPoint(main.left(), main.top() - kGap - h),
      QPoint(main.right() + 1 + kGap, main.top())};
  score.fromFirstSpot =
      (spot.topLeft() - firstSpots[static_cast<std::size_t>(score.side)]).manhattanLength();
  return score;
}

}  // namespace

QRect PlaceTool(const ToolScene& scene, QSize size, QSize least) {
  size = size.boundedTo(scene.area.size());
  least = least.boundedTo(size);
  // The first of the best: the sizes in the order tried, the spots by left edge, then top edge.
  QRect best;
  std::optional<Score> bestScore;
  for (const QSize tried : SizesTried(scene, size, least)) {
    const Spots spots = SpotsFor(scene, tried);
    for (const int x : spots.xs) {
      for (const int y : spots.ys) {
        const QRect spot(QPoint(x, y), tried);
        const Score score = ScoreOf(scene, spot, size);
        if (!bestScore || score < *bestScore) {
          best = spot;
          bestScore = score;
        }
      }
    }
  }
  return best;
}

void SetCoverable(QWidget& main, const QWidget& part) {
  main.setProperty(kCoverableProperty,
                   QVariant::fromValue(QPointer<QObject>(const_cast<QWidget*>(&part))));
}

namespace {

QMargins FrameOf(const QWidget& window) {
  const QRect outer = window.frameGeometry(), inner = window.geometry();
  return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
          outer.bottom() - inner.bottom()};
}

// The frame the window manager last gave a tool window, as Qt came to know it. Qt's xcb backend
// may keep a window's frame unknown for as long as it is shown (it read it before the window
// manager framed the window), while a tool window framed later tells it: their frames are alike
// (a resize handle the main window, of a fixed size, lacks).
QMargins& LastToolFrame() {
  static QMargins frame;
  return frame;
}

// Places its tool window when it shows, and again when its content makes it grow or its frame
// turns out other than the one it was placed with, until the operator moves it. A child of the
// tool window.
class Placement : public QObject {
 public:
  Placement(QWidget& tool, QWidget& main) : QObject(&tool), tool_(tool), main_(main) {
    tool.installEventFilter(this);
    // Qt learns a window's frame from the window manager without telling the window, so for a
    // while after it shows, the frame is looked at again on a timer too.
    settle_.setInterval(kSettleLookMs);
    connect(&settle_, &QTimer::timeout, this, [this] {
      if (++settleLooks_ >= kSettleLooks || moved_ || !tool_.isVisible()) {
        settle_.stop();
      } else if (!placing_ && Misplaced()) {
        Place();
      }
    });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (placing_) return QObject::eventFilter(watched, event);
    if (watched == handle_) {
      // Shown on the screen: the window manager's frame is known by now.
      if (event->type() == QEvent::Expose && handle_->isExposed()) {
        exposed_ = true;
        if (tool_.isVisible() && !moved_ && Misplaced()) Place();
      }
      return QObject::eventFilter(watched, event);
    }
    if (watched != &tool_) return QObject::eventFilter(watched, event);
    switch (event->type()) {
      case QEvent::Show:
        if (!handle_ && tool_.windowHandle()) {
          handle_ = tool_.windowHandle();
          handle_->installEventFilter(this);
        }
        placings_ = 0;
        if (!moved_) Place();
        settleLooks_ = 0;
        settle_.start();
        break;
      case QEvent::Hide:
        exposed_ = false;
        settle_.stop();
        break;
      case QEvent::Resize:
      case QEvent::Move:
        if (!tool_.isVisible() || moved_) break;
        // Only a window on the screen can have been moved by the operator: moves before that
        // are the window manager's and Qt's own while it maps the window.
        if (event->type() == QEvent::Move && exposed_ && MovedAway()) {
          moved_ = true;
        } else if (Misplaced()) {
          Place();
        }
        break;
      default:
        break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  // Not where it was meant to be, and not yet given up on: placed again at most a few times per
  // showing, so a window manager that keeps it elsewhere cannot make the placing loop.
  bool Misplaced() const {
    return placings_ < kMostPlacings && (Outgrown() || FrameOtherThanPlaced() || OffArea());
  }

  // Reaches off the screen's available area, with a frame Qt knows: the window manager put it
  // elsewhere, or it grew there.
  bool OffArea() const {
    const QMargins frame = KnownFrame();
    if (frame.isNull() || !main_.screen()) return false;
    return !main_.screen()->availableGeometry().contains(tool_.geometry().marginsAdded(frame));
  }

  // Its own frame once Qt knows it, else the one another tool window was given; null before
  // any was known.
  QMargins KnownFrame() const {
    const QMargins own = FrameOf(tool_);
    if (own.isNull()) return LastToolFrame();
    LastToolFrame() = own;
    return own;
  }

  // Grown past the size it was placed with because its content needs it (the layout's least
  // size), not because the operator made it larger.
  bool Outgrown() const {
    const QSize size = tool_.size(), least = tool_.minimumSize();
    return (size.width() > placedSize_.width() && size.width() <= least.width()) ||
           (size.height() > placedSize_.height() && size.height() <= least.height());
  }

  // The window manager's frame, once known, is not the one assumed: another frame for a tool
  // window than for the main window (a resize handle), so the window may reach off the area.
  bool FrameOtherThanPlaced() const {
    const QMargins frame = KnownFrame();
    return !frame.isNull() && frame != placedFrame_;
  }

  bool MovedAway() const {
    const QPoint at = tool_.frameGeometry().topLeft();
    return std::none_of(asked_.begin(), asked_.end(), [&](const QPoint& spot) {
      return (at - spot).manhattanLength() <= kMovedBy;
    });
  }

  ToolScene Scene() const {
    ToolScene scene;
    scene.area = main_.screen()->availableGeometry();
    scene.main = main_.frameGeometry();
    const QVariant coverable = main_.property(kCoverableProperty);
    const QObject* part = coverable.value<QPointer<QObject>>();
    for (const QWidget* child : main_.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (!child->isVisible() || child == &tool_) continue;
      if (child->windowType() == Qt::Tool) {
        scene.open.push_back(child->frameGeometry());
      } else if (!child->isWindow() && child != part) {
        scene.controls.emplace_back(child->mapToGlobal(QPoint(0, 0)), child->size());
      }
    }
    return scene;
  }

  void Place() {
    if (!main_.screen()) return;
    placing_ = true;
    ++placings_;
    if (QLayout* layout = tool_.layout()) layout->activate();
    if (!sized_) {
      tool_.adjustSize();  // with its content: the presenter filled it as it showed
      sized_ = true;
    }
    // The frame the window manager adds: the window's own once known, else another tool
    // window's, else the main window's.
    const QMargins known = KnownFrame();
    const QMargins frame = known.isNull() ? FrameOf(main_) : known;
    const QSize least = tool_.minimumSizeHint().expandedTo(tool_.minimumSize());
    const QRect spot = PlaceTool(Scene(), tool_.size().grownBy(frame), least.grownBy(frame));
    // The window's own rectangle, inside the frame: before it first shows, Qt cannot know the
    // frame to take off a position given for it.
    tool_.setGeometry(spot - frame);
    asked_.push_back(spot.topLeft());
    placedSize_ = tool_.size();
    placedFrame_ = frame;
    placing_ = false;
  }

  QWidget& tool_;
  QWidget& main_;
  QWindow* handle_ = nullptr;  // the tool's, once made
  bool sized_ = false;
  bool moved_ = false;
  bool placing_ = false;
  bool exposed_ = false;  // on the screen since it last showed
  int placings_ = 0;      // since it last showed
  QTimer settle_;
  int settleLooks_ = 0;
  QSize placedSize_;
  QMargins placedFrame_;
  std::vector<QPoint> asked_;  // where it was put: a move there is not the operator's
};

}  // namespace

void KeepBeside(QWidget& tool, QWidget& main) {
  // A tool window with a parent is transient for it: the window manager keeps it above the main
  // window (a plain window with a parent is not).
  tool.setParent(&main, (tool.windowFlags() & ~Qt::WindowType_Mask) | Qt::Tool);
  new Placement(tool, main);
}

}  // namespace ui
