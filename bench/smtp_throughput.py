#!/usr/bin/python3
"""Mailing throughput: Vemko against a Python mail-merge script, on the same SMTP sink.

usage: bench/smtp_throughput.py PATH-TO-smtp_throughput [--count N]

Mails N personalised letters (an HTML body of about 2 KB with tags, one 100 KB attachment), one
connection each, to Postfix's smtp-sink, first in plaintext and then with implicit TLS through a
socat OPENSSL-LISTEN front on port 465 with an ECDSA certificate made here by openssl. In each
mode Vemko (the smtp_throughput driver: the real controller and delivery objects) and then the
peer (this script: the same letters composed with the email package and sent with smtplib) mail
the same group. Prints messages per second for both and their ratio; exits 1 when Vemko is not at
least 2 times the peer in plaintext and 1.5 times with TLS.

Everything runs in a network namespace of its own (unshare), so that port 465 is free and can be
bound without privileges, and nothing else on the machine shares the loopback ports.
"""
import argparse
import email.utils
import html
import json
import mimetypes
import os
import random
import shutil
import smtplib
import socket
import ssl
import subprocess
import sys
import tempfile
import time
from email.message import EmailMessage

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
IN_NAMESPACE = "VEMKO_BENCH_NAMESPACE"
TLS_PORT = 465  # Vemko speaks implicit TLS on this port only
TARGETS = {"plaintext": 2.0, "implicit TLS": 1.5}

SENDER_NAME = "Caf\u00e9 Newsletter"
SENDER = "news@example.org"
SUBJECT = "Your March statement, {toName}"

PARAGRAPH = ("<p>We are writing to let you know that your statement for March is ready. It lists "
             "every order placed between the first and the last day of the month, the payments "
             "we received and the balance carried over to April.</p>\n")
LETTER = ("<p>Dear {toName},</p>\n"
          "<p>this letter goes to <b>{to}</b> from <i>{fromName}</i> &lt;{from}&gt;.</p>\n"
          + PARAGRAPH * 2 +
          "<ul><li>Orders: see the attached statement</li><li>Questions: reply to {from}</li></ul>\n"
          "<p>Kind regards,<br>{fromName}</p>\n")


def reenter_in_namespace():
    """Runs this script again as an unprivileged user in a fresh network namespace whose loopback
    is up and whose ports are all bindable: smtp-sink refuses to run as root without dropping to a
    user that a namespace of our own cannot switch to, hence the second, nested user namespace."""
    setup = ("ip link set lo up && echo 0 > /proc/sys/net/ipv4/ip_unprivileged_port_start && "
             'exec unshare --user --map-user=1000 --map-group=1000 "$@"')
    os.environ[IN_NAMESPACE] = "1"
    command = ["unshare", "--user", "--map-root-user", "--net", "sh", "-c", setup, "sh",
               "/usr/bin/python3", os.path.abspath(__file__)] + sys.argv[1:]
    os.execvp(command[0], command)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_until(ready, what, seconds=10):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            ready()
            return
        except OSError:
            time.sleep(0.05)
    sys.exit("smtp_throughput: %s did not start" % what)


def smtp_greets(port, context=None):
    def check():
        with socket.create_connection(("127.0.0.1", port), timeout=2) as raw:
            sock = context.wrap_socket(raw, server_hostname="localhost") if context else raw
            if not sock.recv(64).startswith(b"220"):
                raise OSError("no greeting")
            sock.close()
    return check


class Services:
    """smtp-sink on a free loopback port, and socat on port 465 putting TLS in front of it."""

    def __init__(self, folder):
        self.processes = []
        certs = os.path.join(folder, "certs")
        subprocess.run([os.path.join(SOURCE_DIR, "scripts", "make-test-certs"), certs], check=True)
        self.ca = os.path.join(certs, "ca.pem")
        self.plain_port = free_port()
        self.start(["smtp-sink", "127.0.0.1:%d" % self.plain_port, "256"])
        wait_until(smtp_greets(self.plain_port), "smtp-sink")
        # nodelay on both sides: a relay must not hold a message's last segment back for an ACK.
        self.start(["socat", "OPENSSL-LISTEN:%d,bind=127.0.0.1,reuseaddr,fork,nodelay,verify=0,cert=%s,key=%s"
                    % (TLS_PORT, os.path.join(certs, "good.pem"), os.path.join(certs, "good.key")),
                    "TCP:127.0.0.1:%d,nodelay" % self.plain_port], quiet=True)
        wait_until(smtp_greets(TLS_PORT, ssl.create_default_context(cafile=self.ca)), "socat")

    def start(self, command, quiet=False):
        if not shutil.which(command[0]):
            sys.exit("smtp_throughput: %s is missing; run scripts/install-deps" % command[0])
        # socat reports every client that closes without a TLS close_notify, as smtplib does.
        self.processes.append(subprocess.Popen(command, stderr=subprocess.DEVNULL if quiet else None))

    def stop(self):
        for process in reversed(self.processes):
            process.terminate()
            process.wait()


def recipients(count):
    # The group the driver builds from its cards, in the same order.
    return [("Anna%d M\u00fcller" % i, "anna%d@example.org" % i) for i in range(1, count + 1)]


def run_vemko(driver, args, mode, services, folder):
    command = [driver, "--server", "localhost", "--count", str(args.count),
               "--html", os.path.join(folder, "letter.html"), "--attachment", os.path.join(folder, "statement.pdf"),
               "--export-html", os.path.join(folder, "exported.html")]
    if mode == "plaintext":
        command += ["--port", str(services.plain_port)]
    else:
        command += ["--port", str(TLS_PORT), "--tls", "--ca", services.ca]
    result = subprocess.run(command, stdout=subprocess.PIPE, check=True)
    report = json.loads(result.stdout)
    return report["sent"] / report["seconds"]


def run_python(args, mode, services, folder):
    """What a user's mail-merge script does: one EmailMessage per recipient, one connection each.
    It is given the advantages such a script can have: EHLO with a fixed name and Message-IDs
    with a fixed domain (smtplib and make_msgid would otherwise look the host's name up for every
    message), the attachment read once."""
    with open(os.path.join(folder, "exported.html"), encoding="utf-8") as f:
        letter = f.read()
    attachment_path = os.path.join(folder, "statement.pdf")
    start = time.perf_counter()
    with open(attachment_path, "rb") as f:
        attachment = f.read()
    domain = "bench.example.org"
    context = ssl.create_default_context(cafile=services.ca) if mode != "plaintext" else None
    for name, address in recipients(args.count):
        tags = {"{to}": address, "{toName}": name, "{from}": SENDER, "{fromName}": SENDER_NAME}
        subject = SUBJECT
        body = letter
        for tag, value in tags.items():
            subject = subject.replace(tag, value)
            body = body.replace(tag, html.escape(value))
        message = EmailMessage()
        message["Subject"] = subject
        message["From"] = email.utils.formataddr((SENDER_NAME, SENDER))
        message["To"] = email.utils.formataddr((name, address))
        message["Date"] = email.utils.formatdate(localtime=True)
        message["Message-ID"] = email.utils.make_msgid(domain=domain)
        message.set_content(body, subtype="html")
        maintype, subtype = (mimetypes.guess_type(attachment_path)[0] or "application/octet-stream").split("/")
        message.add_attachment(attachment, maintype=maintype, subtype=subtype,
                               filename=os.path.basename(attachment_path))
        if context:
            connection = smtplib.SMTP_SSL("localhost", TLS_PORT, local_hostname="[127.0.0.1]", context=context)
        else:
            connection = smtplib.SMTP("localhost", services.plain_port, local_hostname="[127.0.0.1]")
        with connection:
            connection.send_message(message)
    return args.count / (time.perf_counter() - start)


def main():
    parser = argparse.ArgumentParser(description="Mailing throughput of Vemko against smtplib.")
    parser.add_argument("driver", help="the smtp_throughput program")
    parser.add_argument("--count", type=int, default=300, help="messages per program and mode")
    args = parser.parse_args()
    args.driver = os.path.abspath(args.driver)
    if os.environ.get(IN_NAMESPACE) != "1":
        reenter_in_namespace()

    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "letter.html"), "w", encoding="utf-8") as f:
            f.write(LETTER)
        with open(os.path.join(folder, "statement.pdf"), "wb") as f:
            f.write(random.Random(4).randbytes(100 * 1024))
        services = Services(folder)
        try:
            results = []
            for mode in TARGETS:
                vemko = run_vemko(args.driver, args, mode, services, folder)
                peer = run_python(args, mode, services, folder)
                results.append((mode, vemko, peer))
            body = os.path.getsize(os.path.join(folder, "exported.html"))
        finally:
            services.stop()

    print("%d messages per program and mode: HTML body of %.1f KB with tags, 100 KB attachment, "
          "one connection each" % (args.count, body / 1024))
    print("%-14s %12s %13s %16s %8s" % ("mode", "vemko msg/s", "python msg/s", "vemko / python", "target"))
    met = True
    for mode, vemko, peer in results:
        ratio = vemko / peer
        met = met and ratio >= TARGETS[mode]
        print("%-14s %12.1f %13.1f %16.2f %8.1f" % (mode, vemko, peer, ratio, TARGETS[mode]))
    print("targets met: %s" % ("yes" if met else "no"))
    sys.exit(0 if met else 1)


if __name__ == "__main__":
    main()
