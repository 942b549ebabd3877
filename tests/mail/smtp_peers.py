#!/usr/bin/python3
"""Loopback SMTP peers for the mail tests.

Starts on one free port: a receiving aiosmtpd server on 127.0.0.1, the same with STARTTLS
on 127.0.0.3 (when --cert is given), and a server on 127.0.0.2 that accepts connections and
never says a word. Prints {"port": N} once they listen. Each message received is parsed with
the email package and described as one JSON line in <folder>/received.jsonl. Recipients whose
local part begins with "reject" are refused with 550, and messages to those whose local part
begins with "spam" are refused with 554 after their data. With --light only the envelope and
the size of each message are recorded. Both receiving servers accept logins as "tim" with
password "tanstaaftanstaaf" (PLAIN, LOGIN, CRAM-MD5): the STARTTLS server only after TLS,
the plain one even in clear, so that a client's own refusal shows. Every login attempt is
described as one JSON line in <folder>/logins.jsonl. Runs until stdin closes.
"""
import argparse
import asyncio
import email
import email.policy
import hashlib
import hmac
import json
import os
import socket
import ssl
import sys
import threading
import time

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import MISSING, AuthResult, LoginPassword

USERS = {"tim": "tanstaaftanstaaf"}


def note_login(folder, lock, mechanism, session, login, ok):
    record = {"mechanism": mechanism, "login": login, "tls": session.ssl is not None, "ok": ok}
    with lock:
        with open(os.path.join(folder, "logins.jsonl"), "a", encoding="utf-8") as out:
            out.write(json.dumps(record) + "\n")


def authenticator_for(folder, lock):
    def authenticate(server, session, envelope, mechanism, auth_data):
        login = auth_data.login.decode(errors="replace")
        ok = USERS.get(login) == auth_data.password.decode(errors="replace")
        note_login(folder, lock, mechanism, session, login, ok)
        return AuthResult(success=ok, auth_data=auth_data)
    return authenticate


class Sink:
    def __init__(self, folder, lock, light):
        self.folder = folder
        self.lock = lock
        self.light = light

    async def auth_CRAM__MD5(self, server, args):
        challenge = "<%d.%d@mx.test>" % (os.getpid(), time.time_ns())
        response = await server.challenge_auth(challenge)
        if response is MISSING:
            return AuthResult(success=False, handled=True)
        login, _, digest = response.decode(errors="replace").partition(" ")
        expected = hmac.new(USERS.get(login, "").encode(), challenge.encode(), "md5").hexdigest()
        ok = login in USERS and hmac.compare_digest(digest, expected)
        note_login(self.folder, self.lock, "CRAM-MD5", server.session, login, ok)
        return AuthResult(success=ok, handled=False,
                          auth_data=LoginPassword(login.encode(), b""))

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.split("@")[0].startswith("reject"):
            return "550 No such user here"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        # A message for "spam..." is taken in full and then refused; nothing is recorded.
        if any(a.split("@")[0].startswith("spam") for a in envelope.rcpt_tos):
            return "554 Message refused as spam"
        record = {} if self.light else describe(envelope.content)
        record["mail_from"] = envelope.mail_from
        record["rcpt_tos"] = envelope.rcpt_tos
        record["tls"] = session.ssl is not None
        login = session.login_data
        record["login"] = login.decode(errors="replace") if isinstance(login, bytes) else login
        record["size"] = len(envelope.content)
        with self.lock:
            with open(os.path.join(self.folder, "received.jsonl"), "a", encoding="utf-8") as out:
                out.write(json.dumps(record) + "\n")
        return "250 Message accepted for delivery"


def describe(content):
    head = content.split(b"\r\n\r\n", 1)[0]
    msg = email.message_from_bytes(content, policy=email.policy.default)
    defects = [type(d).__name__ for part in msg.walk() for d in part.defects]
    for name, value in msg.items():
        defects += [type(d).__name__ for d in getattr(value, "defects", ())]
    date = msg["date"]
    offset = None
    if date is not None and date.datetime is not None and date.datetime.utcoffset() is not None:
        offset = int(date.datetime.utcoffset().total_seconds() // 60)
    body = msg.get_body(("plain", "html"))
    attachments = []
    for part in msg.iter_attachments():
        data = part.get_payload(decode=True) or b""
        attachments.append({"name": part.get_filename(), "sha256": hashlib.sha256(data).hexdigest(), "size": len(data)})
    return {
        "defects": defects,
        "headers_ascii": all(b < 128 for b in head),
        "header_names": [k for k in msg.keys()],
        "from": str(msg["from"]),
        "to": str(msg["to"]),
        "message_id": str(msg["message-id"]) if msg["message-id"] is not None else None,
        "subject": str(msg["subject"]),
        "date": str(date),
        "utc_offset": offset,
        "body": body.get_content().replace("\r\n", "\n") if body is not None else None,
        "attachments": attachments,
    }


async def silent(reader, writer):
    await reader.read()  # says nothing until the client goes
    writer.close()


def start(folder, cert, key, light):
    lock = threading.Lock()
    for _ in range(50):
        probe = socket.socket()
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
        probe.close()
        started = []
        try:
            plain = Controller(Sink(folder, lock, light), hostname="127.0.0.1", port=port,
                               authenticator=authenticator_for(folder, lock),
                               auth_require_tls=False)
            plain.start()
            started.append(plain)
            if cert:
                context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
                context.load_cert_chain(cert, key)
                tls = Controller(Sink(folder, lock, light), hostname="127.0.0.3", port=port,
                                 tls_context=context, require_starttls=True,
                                 authenticator=authenticator_for(folder, lock))
                tls.start()
                started.append(tls)
            loop = asyncio.new_event_loop()
            loop.run_until_complete(asyncio.start_server(silent, "127.0.0.2", port))
            threading.Thread(target=loop.run_forever, daemon=True).start()
            return port, started
        except (OSError, RuntimeError):
            for c in started:
                c.stop()
    raise SystemExit("no free port")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--light", action="store_true", help="record only envelopes and sizes")
    args = parser.parse_args()
    port, controllers = start(args.folder, args.cert, args.key, args.light)
    print(json.dumps({"port": port}), flush=True)
    sys.stdin.read()
    for c in controllers:
        c.stop()


if __name__ == "__main__":
    main()
