#!/usr/bin/env python3
"""A small SMTP server for the tests: it accepts every message on 127.0.0.1 and
writes each one into the spool folder as NNNNNN.eml (the data as received, dot
stuffing undone), with NNNNNN.env beside it holding the envelope: the MAIL FROM
line's address, then one line per RCPT TO address. The .env file is written last,
so a message is complete once its .env file exists."""

import argparse
import asyncio
import itertools
import os
import re

counter = itertools.count(1)
ADDRESS = re.compile(rb"<([^>]*)>")


def envelope_address(line):
    m = ADDRESS.search(line)
    return m.group(1).decode("utf-8", "replace") if m else ""


def store(spool, sender, recipients, data):
    name = os.path.join(spool, "%06d" % next(counter))
    with open(name + ".eml", "wb") as f:
        f.write(data)
    with open(name + ".env.tmp", "w", encoding="utf-8") as f:
        f.write("\n".join([sender] + recipients) + "\n")
    os.replace(name + ".env.tmp", name + ".env")


async def session(reader, writer, spool):
    async def reply(text):
        writer.write(text.encode("ascii") + b"\r\n")
        await writer.drain()

    await reply("220 127.0.0.1 test sink")
    sender, recipients = "", []
    try:
        while True:
            line = await reader.readline()
            if not line:
                break
            verb = line[:4].upper()
            if verb in (b"EHLO", b"HELO"):
                await reply("250-127.0.0.1" if verb == b"EHLO" else "250 127.0.0.1")
                if verb == b"EHLO":
                    await reply("250 8BITMIME")
            elif verb == b"MAIL":
                sender, recipients = envelope_address(line), []
                await reply("250 OK")
            elif verb == b"RCPT":
                recipients.append(envelope_address(line))
                await reply("250 OK")
            elif verb == b"DATA":
                await reply("354 End data with <CR><LF>.<CR><LF>")
                lines = []
                while True:
                    data_line = await reader.readline()
                    if not data_line or data_line in (b".\r\n", b".\n"):
                        break
                    if data_line.startswith(b".."):
                        data_line = data_line[1:]
                    lines.append(data_line)
                store(spool, sender, recipients, b"".join(lines))
                await reply("250 OK stored")
            elif verb == b"RSET":
                sender, recipients = "", []
                await reply("250 OK")
            elif verb == b"NOOP":
                await reply("250 OK")
            elif verb == b"QUIT":
                await reply("221 Bye")
                break
            else:
                await reply("502 Command not implemented")
    except ConnectionError:
        # A client gone mid-session (the test command's readiness probe closes at
        # once) ends its session, nothing more.
        pass
    finally:
        writer.close()


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--spool", required=True)
    args = parser.parse_args()
    server = await asyncio.start_server(lambda r, w: session(r, w, args.spool), "127.0.0.1", args.port)
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    asyncio.run(main())
