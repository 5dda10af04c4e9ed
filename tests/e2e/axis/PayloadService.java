package vavezova.e2e;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.util.Base64;
import java.util.zip.ZipEntry;
import java.util.zip.ZipOutputStream;

/**
 * The service that the end-to-end tests call through Axis, deployed rpc/encoded. Every
 * operation whose name starts with "get" answers with a getXResponse element carrying a
 * getXReturn; initAPI answers with initAPIResponse carrying initAPIReturn.
 *
 * Axis reads parameter names from the class file, so this class is compiled for Java 8
 * with debug information, and keeps to plain Java 8 (no lambdas).
 */
public class PayloadService {

    /** The payload as it came. */
    public String getPlain(String payload) {
        return payload;
    }

    /** The payload compressed: base64 text of a ZIP archive with one deflated entry. */
    public String getCompressed(String payload) throws IOException {
        return zipBase64(payload);
    }

    /** The payload, answered from the initialisation operation. */
    public String initAPI(String payload) {
        return payload;
    }

    /** The payload after a pause, for interrupting a call in flight; others run meanwhile. */
    public String getAfterDelay(String payload, int milliseconds) throws InterruptedException {
        EngineLock.sleepUnlocked(milliseconds);
        return payload;
    }

    /**
     * A table payload of rows by cols cells with one header row and one header column;
     * cell (r, c) holds "r.c". Compressed when asked.
     */
    public String getTable(int rows, int cols, boolean compressed) throws IOException {
        StringBuilder xml = new StringBuilder(rows * cols * 32 + 64);
        xml.append("<table headerRows=\"1\" headerCols=\"1\" cols=\"").append(cols).append("\">");
        for (int r = 0; r < rows; r++) {
            xml.append("<row number=\"").append(r).append("\">");
            for (int c = 0; c < cols; c++) {
                xml.append("<column number=\"").append(c).append("\">")
                   .append(r).append('.').append(c).append("</column>");
            }
            xml.append("</row>");
        }
        xml.append("</table>");
        return compressed ? zipBase64(xml.toString()) : xml.toString();
    }

    private static String zipBase64(String payload) throws IOException {
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        ZipOutputStream zip = new ZipOutputStream(bytes);
        try {
            zip.putNextEntry(new ZipEntry("payload.xml"));
            zip.write(payload.getBytes(StandardCharsets.UTF_8));
            zip.closeEntry();
        } finally {
            zip.close();
        }
        return Base64.getEncoder().encodeToString(bytes.toByteArray());
    }
}
