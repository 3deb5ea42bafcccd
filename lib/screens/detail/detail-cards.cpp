/*
 * Starts the launch of a record's detail page without waiting for it, logging a failure.
 */
#include "detail-cards.h"

#include "utilities/app-log.h"
#include "webContext.h"

namespace corvane {

namespace {

// Nobody awaits the returned task, so exceptions must be caught here to be noticed.
QCoro::Task<void> awaitLaunch(QCoro::Task<void> launch) {
  try {
    co_await std::move(launch);
  } catch (const std::exception& e) {
    clog.exceptionError("Error launching detail: " + errorText(e), e, StackTrace::current());
  }
}

}  // namespace

void openDetailPage(QWidget* context, const SearchBase& record, const QString& returnLabel) {
  awaitLaunch(webContext().launchDetail(context, record, returnLabel));
}

}  // namespace corvane
