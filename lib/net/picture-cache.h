#pragma once

// The app's network pictures, held once for the whole app and keyed by their address.
//
// A picture is downloaded (through PictureLoader, within its bounds) once however many
// widgets show it: an asker finds it held, or waits for the download already on its
// way, or starts the one download of that address. A held picture is scaled to each
// size it is shown at, so a widget built again (after a scroll, a resize, on another
// page) shows it without a request.
//
// A picture is decoded to cover the largest size asked for so far, and never less than
// minimumDecodedSide device pixels: large enough for every avatar the app shows (the
// largest, 180 across, at twice the pixels), so a window that changes its card sizes
// does not download its pictures again, yet a photo of millions of pixels is held at a
// few hundred thousand. A larger size asked later downloads the picture once more.
// Full size is asked only by a caller that gives no size.
//
// What is held stays within budgetBytes of decoded pixels; the least recently asked
// pictures go first. A failed download is remembered for failureRetryMs: a widget built
// again meanwhile shows its fallback without asking again, a later one asks again.

#include <QCoroTask>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace corvane {

class PictureCache {
 public:
  // 48 MB: about a hundred avatars at the decoded size (384 x 384 x 4 bytes), two
  // screens full of the longest lists; a picture larger than the budget is handed to
  // its asker and not held.
  static constexpr qint64 budgetBytes = 48LL * 1024 * 1024;
  static constexpr int minimumDecodedSide = 384;
  static constexpr int failureRetryMs = 60 * 1000;

  // The held picture of `url` scaled to cover `shownSize` (device pixels; empty: full
  // size), when one held is large enough; nothing otherwise. Makes no request.
  static std::optional<QImage> cached(const QString& url, QSize shownSize);
  // The picture of `url` scaled to cover `shownSize` (device pixels; empty: full size):
  // the held one, else the download of that address on its way, else a new download.
  // Throws what PictureLoader::load throws, and for an address whose download failed
  // less than failureRetryMs ago.
  static QCoro::Task<QImage> picture(QString url, QSize shownSize);
  // Lets go of every picture held and every failure remembered. Downloads on their
  // way still reach those who wait for them, and are not held.
  static void clear();
  // The bytes of the pictures held.
  static qint64 heldBytes();
};

}  // namespace corvane
