"""Loopback FTP server for the tests: pyftpdlib on 127.0.0.1 with a port the system picks.

The first line on stdout is "PORT <number>"; afterwards each command the server receives comes as
"CMD <line>". The server ends by itself after --lifetime seconds.
"""
import argparse
import socket
import sys
import threading
import time
import os

from pyftpdlib.authorizers import AuthenticationFailed, DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def say(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


def recording(base):
    class Recording(base):
        def pre_process_command(self, line, cmd, arg):
            say("CMD " + line)
            return super().pre_process_command(line, cmd, arg)

    return Recording


def truncating(base):
    class Truncating(base):
        def on_file_received(self, file):
            # The upload was confirmed with 226; the server kept only its first half.
            with open(file, "r+b") as kept:
                kept.truncate(os.path.getsize(file) // 2)

    return Truncating


def size_answering(base, reply):
    class SizeAnswering(base):
        def ftp_SIZE(self, path):
            # Any answer a server may give, whatever the file.
            self.respond(reply)

    return SizeAnswering


def idle_closing(base, seconds):
    class IdleClosing(base):
        timeout = seconds

        def handle_timeout(self):
            # Without a word, as a server or a firewall that has lost patience.
            self.close()

    return IdleClosing


def slow(base, args):
    """A server on a slow line: it reads uploads at --read-limit bytes a second, and sends the first reply
    that starts with --hold-reply only --hold-seconds late."""
    from pyftpdlib.handlers import ThrottledDTPHandler

    held = []

    class SlowData(ThrottledDTPHandler):
        read_limit = args.read_limit

    class Slow(base):
        if args.read_limit:
            dtp_handler = SlowData

        def respond(self, resp, *rest, **named):
            if args.hold_reply and not held and resp.startswith(args.hold_reply):
                held.append(resp)
                say("HELD " + resp)

                def late():
                    if not self._closed:
                        base.respond(self, resp, *rest, **named)

                self.ioloop.call_later(args.hold_seconds, late)
                return
            base.respond(self, resp, *rest, **named)

    return Slow


def tls_handler(args):
    from OpenSSL import SSL
    from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler

    class DataHandler(TLS_DTPHandler):
        def readable(self):
            # libcurl sends its ClientHello on the data connection before the transfer command is
            # processed: the handshake must be read even though no transfer is set up yet.
            if self._ssl_requested and not self._initialized:
                return self._ssl_accepting or self._ssl_want_read
            return super().readable()

    class ControlHandler(recording(TLS_FTPHandler)):
        dtp_handler = DataHandler
        tls_control_required = True
        tls_data_required = True

        def handle(self):
            if args.mode == "implicit":
                # Implicit TLS: the handshake comes before the banner.
                self.secure_connection(self.ssl_context)
            super().handle()

    context = SSL.Context(SSL.TLS_SERVER_METHOD)
    context.set_min_proto_version(SSL.TLS1_2_VERSION)
    context.use_certificate_chain_file(args.cert)
    context.use_privatekey_file(args.key)
    if args.client_ca:
        context.load_verify_locations(args.client_ca)
        context.set_verify(SSL.VERIFY_PEER | SSL.VERIFY_FAIL_IF_NO_PEER_CERT, lambda *a: a[-1])
        # Data connections resume the control connection's session.
        context.set_session_id(b"quarrimondel-tests")
    ControlHandler.ssl_context = context
    return ControlHandler


def limited(allowed):
    """An account that takes only the first `allowed` log-ins; later ones are refused."""

    class Limited(DummyAuthorizer):
        taken = 0

        def validate_authentication(self, username, password, handler):
            if Limited.taken >= allowed:
                raise AuthenticationFailed("Log-ins closed for today.")
            super().validate_authentication(username, password, handler)
            Limited.taken += 1

    return Limited()


def silent(lifetime):
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    say("PORT %d" % listener.getsockname()[1])
    held = []
    listener.settimeout(0.5)
    end = time.time() + lifetime
    while time.time() < end:
        try:
            conn, _ = listener.accept()
            held.append(conn)  # never answers
        except socket.timeout:
            pass


def far_reply(far_in):
    """One whole reply of the far server, "<code>-" lines and all."""
    lines = []
    while True:
        line = far_in.readline()
        if not line:
            raise OSError("the far server closed the connection")
        lines.append(line)
        if len(line) >= 4 and line[3:4] == b" " and line[:3] == lines[0][:3]:
            return b"".join(lines)


def gateway(args):
    """An FTP proxy's dialogue: it answers USER user@host, SITE host and OPEN host as a gateway would, and
    records the order of the commands. Without --far-port there is no far server: every later command gets
    "200 OK.". With it, the FTP server on that port of 127.0.0.1 is the far server, whatever the host's
    name: USER user@host goes on there as USER user, SITE host and OPEN host get its banner, and from then
    on the control connection is relayed both ways. Data connections go straight to the far server: its
    passive replies and the client's PORT and EPRT pass unchanged, all on 127.0.0.1. The first reply that
    starts with --hold-reply comes only --hold-seconds late; a connection idle for --idle-close seconds is
    closed without a word."""
    import socketserver

    held = []
    lock = threading.Lock()

    def hold(reply):
        with lock:
            if not args.hold_reply or held or not reply.startswith(args.hold_reply):
                return
            held.append(reply)
        say("HELD " + reply)
        time.sleep(args.hold_seconds)

    class Dialogue(socketserver.StreamRequestHandler):
        timeout = args.idle_close or None

        def read_line(self):
            """The client's next line without its line end, or None when it has gone or idled too long."""
            try:
                raw = self.rfile.readline()
            except (TimeoutError, OSError):
                return None
            if not raw:
                return None
            line = raw.decode("utf-8", "replace").rstrip("\r\n")
            say("CMD " + line)
            return line

        def handle(self):
            self.wfile.write(b"220 gateway ready\r\n")
            while True:
                line = self.read_line()
                if line is None:
                    return
                verb, _, argument = line.partition(" ")
                verb = verb.upper()
                if args.far_port and (verb in ("SITE", "OPEN") or (verb == "USER" and "@" in argument)):
                    self.relay(verb, argument)
                    return
                reply = {
                    "USER": "331 Password required.",
                    "PASS": "230 Logged in.",
                    "SITE": "220 Connected to the far server.",
                    "OPEN": "220 Connected to the far server.",
                    "PWD": '257 "/" is the current directory.',
                    "QUIT": "221 Goodbye.",
                }.get(verb, "200 OK.")
                hold(reply)
                try:
                    self.wfile.write((reply + "\r\n").encode())
                except OSError:
                    return  # the client has gone
                if verb == "QUIT":
                    return

        def relay(self, verb, argument):
            try:
                far = socket.create_connection(("127.0.0.1", args.far_port), timeout=10)
            except OSError:
                self.wfile.write(b"421 The far server cannot be reached.\r\n")
                return
            far.settimeout(None)
            far_in = far.makefile("rb")
            try:
                banner = far_reply(far_in)
                if verb == "USER":
                    far.sendall(("USER " + argument.rpartition("@")[0] + "\r\n").encode())
                    self.wfile.write(far_reply(far_in))
                else:
                    self.wfile.write(banner)
            except OSError:
                far.close()
                return

            def back():
                # The far server's replies, until it closes; then the client's connection ends too.
                try:
                    while True:
                        data = far_in.read1(65536)
                        if not data:
                            break
                        self.wfile.write(data)
                except OSError:
                    pass
                try:
                    self.connection.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass

            replies = threading.Thread(target=back, daemon=True)
            replies.start()
            while True:
                line = self.read_line()
                if line is None:
                    break
                try:
                    far.sendall((line + "\r\n").encode())
                except OSError:
                    break
            try:
                far.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            replies.join(5)
            far.close()

    class Server(socketserver.ThreadingTCPServer):
        daemon_threads = True

    server = Server(("127.0.0.1", 0), Dialogue)
    say("PORT %d" % server.server_address[1])
    threading.Timer(args.lifetime, lambda: os._exit(0)).start()
    server.serve_forever()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mode", choices=["plain", "explicit", "implicit", "silent", "gateway", "truncating"], default="plain")
    parser.add_argument("--home", default=".")
    parser.add_argument("--user", default="user")
    parser.add_argument("--password", default="secret")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--client-ca")
    parser.add_argument("--lifetime", type=float, default=120)
    parser.add_argument("--size-reply", help="the reply to every SIZE command")
    parser.add_argument("--read-limit", type=int, default=0, help="bytes of an upload read a second")
    parser.add_argument("--hold-reply", help="the first reply starting with this comes late")
    parser.add_argument("--hold-seconds", type=float, default=0)
    parser.add_argument("--log-ins", type=int, default=0, help="only this many log-ins are accepted")
    parser.add_argument("--idle-close", type=float, default=0, help="seconds a control connection may idle")
    parser.add_argument("--far-port", type=int, default=0, help="the gateway's far server on 127.0.0.1")
    args = parser.parse_args()

    if args.mode == "silent":
        silent(args.lifetime)
        return
    if args.mode == "gateway":
        gateway(args)
        return

    authorizer = limited(args.log_ins) if args.log_ins else DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.home, perm="elradfmwMT")
    if args.mode == "plain":
        handler = recording(FTPHandler)
    elif args.mode == "truncating":
        handler = truncating(recording(FTPHandler))
    else:
        handler = tls_handler(args)
    if args.size_reply:
        handler = size_answering(handler, args.size_reply)
    if args.idle_close:
        handler = idle_closing(handler, args.idle_close)
    if args.read_limit or args.hold_reply:
        handler = slow(handler, args)
    handler.authorizer = authorizer
    if args.log_ins:
        handler.auth_failed_timeout = 0
    handler.banner = "test server ready"
    handler.permit_foreign_addresses = False
    server = FTPServer(("127.0.0.1", 0), handler)
    say("PORT %d" % server.address[1])
    threading.Timer(args.lifetime, lambda: os._exit(0)).start()
    server.serve_forever(timeout=0.2, handle_exit=True)


if __name__ == "__main__":
    main()
