# The update server of the tests: python's http.server (HTTP/1.0, "Last-Modified" from the
# file's time, "Date" of now) serving a folder on 127.0.0.1 at a port the system picks (printed
# as the first line), with switches for what real and hostile servers do. NAME is the last part
# of a request's path:
#   --lowercase             header names "last-modified" in lower case
#   --drop=NAME             a GET that breaks off after half of the body
#   --redirect=PATH>TARGET  a GET of PATH answered 302 to TARGET ("{port}" is our own port)
#   --endless=NAME          a GET answered 200 without a length, then zeros without end
#   --slow-header=NAME      the answer header (HEAD and GET) one byte per interval
#   --slow-body=NAME        a GET's body one byte per interval
#   --interval=SECONDS      of the two above (default 0.02)
#   --reason=TEXT           the reason phrase of every error answer (a 404 for a missing file)
import sys, os, time, functools, http.server

folder, options = sys.argv[1], sys.argv[2:]


def values(switch):
    return [o.split('=', 1)[1] for o in options if o.startswith(switch + '=')]


lower = '--lowercase' in options
drops = values('--drop')
moves = dict(v.split('>', 1) for v in values('--redirect'))
endless = values('--endless')
slow_header = values('--slow-header')
slow_body = values('--slow-body')
interval = float((values('--interval') or ['0.02'])[0])
reason = (values('--reason') or [None])[0]


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def name(self):
        return self.path.rsplit('/', 1)[-1]

    def trickle(self, data):
        for i in range(len(data)):
            self.wfile.write(data[i:i + 1])
            self.wfile.flush()
            time.sleep(interval)

    def send_header(self, key, value):
        if lower and key == 'Last-Modified':
            key = 'last-modified'
        super().send_header(key, value)

    def end_headers(self):
        if self.name() not in slow_header:
            super().end_headers()
            return
        self._headers_buffer.append(b'\r\n')
        data = b''.join(self._headers_buffer)
        self._headers_buffer = []
        self.trickle(data)

    def send_error(self, code, message=None, explain=None):
        super().send_error(code, reason or message, explain)

    def do_GET(self):
        name = self.name()
        if self.path in moves:
            self.send_response(302)
            self.send_header('Location', moves[self.path].replace('{port}', str(self.server.server_address[1])))
            self.send_header('Content-Length', '0')
            self.end_headers()
            return
        if name in endless:
            self.send_response(200)
            self.end_headers()
            chunk = bytes(64 * 1024)
            while True:
                self.wfile.write(chunk)
        if name in drops or name in slow_body:
            data = open(self.translate_path(self.path), 'rb').read()
            self.send_response(200)
            self.send_header('Content-Length', str(len(data)))
            self.end_headers()
            if name in slow_body:
                self.trickle(data)
            else:
                self.wfile.write(data[:len(data) // 2])
                self.wfile.flush()
            return
        super().do_GET()


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass    # a client that hangs up on a hostile answer is what the tests expect


server = Server(('127.0.0.1', 0), functools.partial(Handler, directory=folder))
print(server.server_address[1], flush=True)
server.serve_forever()
