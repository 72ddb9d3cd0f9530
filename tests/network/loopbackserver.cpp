#include "loopbackserver.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTimer>

namespace {

// The sockets and timers of these tests need an application object; the updater's window
// needs a widget application.
class QtApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!QCoreApplication::instance()) app_ = std::make_unique<QApplication>(argc_, argv_);
  }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char name_[16] = "test_network";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

// A self-signed test certificate for "localhost" and 127.0.0.1, valid until 2126, with its key.
constexpr const char* TestCertificate = R"(-----BEGIN CERTIFICATE-----
MIIBnDCCAUGgAwIBAgIUGRnw2RpFF9ipCSu1600Rst8ovVMwCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJbG9jYWxob3N0MCAXDTI2MTIwNjIwMjI1M1oYDzIxMjYxMTEy
MjAyMjUzWjAUMRIwEAYDVQQDDAlsb2NhbGhvc3QwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAATZJbdMRiF7tHM3i5/mMicwuY8E6/xShLVMnmaZHUdROaVysIzAtSYH
0qWCWCoQ7IywvOmD5vOGGvYR1KNsBVjwo28wbTAdBgNVHQ4EFgQUwE6tnx/7WrH4
4f3kqOj83CgiiaowHwYDVR0jBBgwFoAUwE6tnx/7WrH44f3kqOj83CgiiaowGgYD
VR0RBBMwEYIJbG9jYWxob3N0hwR/AAABMA8GA1UdEwEB/wQFMAMBAf8wCgYIKoZI
zj0EAwIDSQAwRgIhAKkBB8T0dGMSkck5w6dunt/5qvloomPPyAVVr8HO/fMXAiEA
ioypLbbYe+aXaE42DLY0lJKlxjb9vxc+rpOo8dffr+M=
-----END CERTIFICATE-----
)";
constexpr const char* TestKey = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQghDXONc5CPQBFDhAn
hFPwWCa8y1gGc4dohAui9e2ZEL+hRANCAATZJbdMRiF7tHM3i5/mMicwuY8E6/xS
hLVMnmaZHUdROaVysIzAtSYH0qWCWCoQ7IywvOmD5vOGGvYR1KNsBVjw
-----END PRIVATE KEY-----
)";

}  // namespace

QSslCertificate LoopbackServer::TlsCertificate() { return QSslCertificate(QByteArray(TestCertificate)); }

LoopbackServer::LoopbackServer(Chooser chooser, Tls tls) : tls_(tls == Tls::On), chooser_(std::move(chooser)) {
  server_ = std::make_unique<QTcpServer>();
  if (tls_) {
    auto server = std::make_unique<QSslServer>();
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(TlsCertificate());
    configuration.setPrivateKey(QSslKey(QByteArray(TestKey), QSsl::Ec));
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    server->setSslConfiguration(configuration);
    server_ = std::move(server);
  }
  server_->listen(QHostAddress::LocalHost);
  connect(server_.get(), &QTcpServer::newConnection, this, &LoopbackServer::Accept);
  // A secure server hands a connection over only once its handshake is done.
  connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this, &LoopbackServer::Accept);
}

LoopbackServer::~LoopbackServer() { close(); }

void LoopbackServer::close() {
  server_->close();
  for (const auto& socket : sockets_) {
    if (socket) socket->abort();
  }
}

void LoopbackServer::Accept() {
  while (QTcpSocket* socket = server_->nextPendingConnection()) {
    sockets_ << socket;
    auto received = std::make_shared<QByteArray>();
    QPointer<QTcpSocket> guarded(socket);
    auto read = [this, guarded, received] {
      if (!guarded) return;
      const bool had = received->contains("\r\n\r\n");
      *received += guarded->readAll();
      if (had || !received->contains("\r\n\r\n")) return;
      requests_ << *received;
      Play(guarded, chooser_(*received), 0);
    };
    connect(socket, &QTcpSocket::readyRead, this, read);
    // A secure connection is handed over after its handshake: the request may be here already.
    if (socket->bytesAvailable() > 0) read();
  }
}

void LoopbackServer::Play(QPointer<QTcpSocket> socket, ServerScript script, int index) {
  if (!socket) return;
  if (index >= script.pieces.size()) {
    if (script.closeAtEnd) socket->disconnectFromHost();
    return;
  }
  const auto piece = script.pieces.at(index);
  QTimer::singleShot(piece.delayMs, this, [this, socket, script, index, piece] {
    if (!socket || socket->state() != QAbstractSocket::ConnectedState) return;
    socket->write(piece.bytes);
    socket->flush();
    Play(socket, script, index + 1);
  });
}

bool SpinUntil(const std::function<bool()>& condition, int guardMs) {
  QElapsedTimer guard;
  guard.start();
  while (!condition() && guard.elapsed() <= guardMs) {
    QEventLoop loop;
    QTimer::singleShot(10, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return condition();
}
