#!/usr/bin/python3
"""The yardstick of the e-mail merge benchmark: a plain smtplib client sending the same merged
messages to the same local SMTP server, one connection per message as our relay makes.

Usage: smtplib_merge_peer.py PORT COUNT. Prints {"seconds": S, "good": N} when done.
"""
import json
import smtplib
import sys
import time
from email.message import EmailMessage


def message(i):
    msg = EmailMessage()
    msg["From"] = "Larkspur <sender@larkspur.test>"
    msg["To"] = '"Person %d" <person%d@mx.test>' % (i, i)
    msg["Subject"] = "Spring news"
    msg.set_content("Dear FIRST%d LAST%d,\r\n\r\n1 Main Street\r\nLodi CA 95240\r\n\r\nRegards\r\n"
                    % (i, i))
    return msg


def main():
    port, count = int(sys.argv[1]), int(sys.argv[2])
    good = 0
    start = time.perf_counter()
    for i in range(count):
        msg = message(i)
        with smtplib.SMTP("127.0.0.1", port) as client:
            refused = client.send_message(msg, "sender@larkspur.test", ["person%d@mx.test" % i])
            good += not refused
    print(json.dumps({"seconds": time.perf_counter() - start, "good": good}), flush=True)


if __name__ == "__main__":
    main()
