#pragma once

#include "mail_client.h"

// What the mail client and its MIME module (libcorvane_mime.so, loaded with the
// first message) share. The module's entry point is
//   extern "C" void corvane_build_mime(const mail::Message &, mail::MimeResult &)
// and reports a refusal through the result, since the module links none of the
// program's libraries and so throws no db::Error of its own.
namespace mail {

struct MimeResult {
    QByteArray message;   // the message as the mail system receives it
    long number = 0;      // 0, or the mail client's number of the refusal
    QString description;  // the refusal, for the user
};

}
