#pragma once

// The app's network pictures, held once for the whole app and keyed by their address.
//
// A picture is downloaded (through PictureLoader, within its bounds) once however many
// widgets show it: an asker finds it held, or waits for the download already on its
// way, or starts the one download of that address. A held picture is scaled to each
// size it is shown at, so a widget built again (after a scroll, a resize, on another
// page) at that size or a smaller one shows it without a request.
//
// A picture is decoded to cover the largest size it has been asked for, and no more:
// a list of hundreds of photos shown as small avatars holds each at the avatar's
// pixels. A larger size asked later (a card's page) downloads the picture once more.
// Full size is asked only by a caller that gives no size.
//
// A download belongs to those who ask for it: when every asker has gone (an avatar
// deleted with its card or its window), the download is aborted, or its decoding
// dropped before it starts. What is held stays within budgetBytes of decoded pixels;
// the least recently asked pictures go first. A failed download is remembered for
// failureRetryMs, for more addresses than the longest list the app shows: a widget
// built again meanwhile shows its fallback without asking again, a later one asks
// again. Sign-out empties it all (clear()).

#include <QCoroTask>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

class QObject;

namespace corvane {

class PictureCache {
 public:
  // 48 MB: thousands of list avatars (a 60 x 60 one is 14 KB), or a few large
  // pictures; a picture larger than the budget is handed to its asker and not held.
  static constexpr qint64 budgetBytes = 48LL * 1024 * 1024;
  static constexpr int failureRetryMs = 60 * 1000;
  // The failures remembered at once (16 bytes each): more than the matches of the
  // longest list the app shows, a search reply at its cap (some forty thousand).
  static constexpr int maxRememberedFailures = 65536;

  // The held picture of `url` scaled to cover `shownSize` (device pixels; empty: full
  // size), when one held is large enough; nothing otherwise. Makes no request.
  static std::optional<QImage> cached(const QString& url, QSize shownSize);
  // The picture of `url` scaled to cover `shownSize` (device pixels; empty: full size):
  // the held one, else the download of that address on its way, else a new download.
  // `asker`: the object that shows it; once every asker of a download has gone, the
  // download is dropped (none: the caller waits for it whatever happens). Throws what
  // PictureLoader::load throws (HttpException of kind cancelled when the download was
  // dropped), and for an address whose download failed less than failureRetryMs ago.
  static QCoro::Task<QImage> picture(QString url, QSize shownSize, QObject* asker = nullptr);
  // Lets go of every picture held and every failure remembered, and aborts the
  // downloads on their way: their askers get the cancellation, nothing is held.
  static void clear();
  // The bytes of the pictures held.
  static qint64 heldBytes();
};

}  // namespace corvane
