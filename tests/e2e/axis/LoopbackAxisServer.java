package vavezova.e2e;

import java.io.File;
import java.io.FileOutputStream;
import java.io.OutputStreamWriter;
import java.io.Writer;
import java.net.InetAddress;
import java.net.ServerSocket;
import java.net.Socket;
import java.nio.charset.StandardCharsets;
import java.util.Timer;
import java.util.TimerTask;

import org.apache.axis.configuration.FileProvider;
import org.apache.axis.transport.http.SimpleAxisServer;
import org.apache.axis.transport.http.SimpleAxisWorker;

/**
 * Runs Axis's standalone HTTP server on 127.0.0.1 (its own main binds every interface),
 * on a free port, with the deployment read from a WSDD file. Each connection gets a thread
 * of its own running Axis's SimpleAxisWorker, under the EngineLock.
 *
 * Usage: LoopbackAxisServer CONFIG.wsdd LIFETIME_SECONDS PORT_FILE
 * Writes the port number to PORT_FILE once the server accepts connections, and exits by
 * itself after LIFETIME_SECONDS so that a test run that dies leaves no server behind.
 */
public class LoopbackAxisServer {
    public static void main(String[] args) throws Exception {
        if (args.length != 3) {
            System.err.println("usage: LoopbackAxisServer CONFIG.wsdd LIFETIME_SECONDS PORT_FILE");
            System.exit(2);
        }
        final SimpleAxisServer server = new SimpleAxisServer();
        server.setMyConfig(new FileProvider(new java.io.FileInputStream(args[0])));
        ServerSocket listener = new ServerSocket(0, 128, InetAddress.getByName("127.0.0.1"));
        server.setServerSocket(listener);
        server.getAxisServer();  // reads the deployment now, before the port is announced

        long lifetimeMs = Long.parseLong(args[1]) * 1000L;
        new Timer(true).schedule(new TimerTask() {
            public void run() {
                System.err.println("LoopbackAxisServer: lifetime over, exiting");
                Runtime.getRuntime().halt(0);
            }
        }, lifetimeMs);
        writeAtomically(new File(args[2]), listener.getLocalPort() + "\n");

        for (;;) {
            final Socket connection = listener.accept();
            Thread worker = new Thread(new Runnable() {
                public void run() {
                    EngineLock.runLocked(new SimpleAxisWorker(server, connection));
                }
            });
            worker.setDaemon(true);
            worker.start();
        }
    }

    private static void writeAtomically(File file, String text) throws Exception {
        File partial = new File(file.getPath() + ".partial");
        Writer out = new OutputStreamWriter(new FileOutputStream(partial), StandardCharsets.US_ASCII);
        try {
            out.write(text);
        } finally {
            out.close();
        }
        if (!partial.renameTo(file)) {
            throw new IllegalStateException("cannot rename " + partial + " to " + file);
        }
    }
}
