/*
 * Keeps attachment rows in the database and their files on disk in step. An upload does its checks
 * and disk work first and takes the database lock just for the insert, undoing the file if that
 * fails. Deletion goes the other way round: the row goes first, then the file. Opening looks the
 * row up under the lock and calls the handler after releasing it, so a slow desktop does not hold
 * up the database.
 */
#include "tasks/attachment_store.hpp"

#include <system_error>

#include "db/store/text_rules.hpp"
#include "tasks/attachment_files.hpp"
#include "tasks/attachment_names.hpp"
#include "tasks/base64.hpp"

namespace quellorn::tasks {

namespace fs = std::filesystem;
using db::DbError;
using db::DbResult;
using db::Session;
using db::sqlite::Row;

namespace {

// The column order is fixed by task_attachment_from_row, which reads by index; change both
// together.
constexpr std::string_view kSelectAttachment =
    "SELECT id, task_id, filename, mime_type, size_bytes, local_path, minio_key, uploaded_at FROM task_attachments";

TaskAttachment task_attachment_from_row(Row& r) {
    return TaskAttachment{r.text(0),  r.text(1),     r.text(2),     r.text(3),
                          r.int64(4), r.opt_text(5), r.opt_text(6), r.int64(7)};
}

DbError attachment_not_found(std::string_view id) { return DbError::not_found("task_attachment " + std::string(id)); }

}  // namespace

DbResult<std::vector<TaskAttachment>> task_attachments_list(db::Db& db, std::string_view task_id) {
    // The same rule as for uploads, so an id that could never have been stored is refused before
    // the lock is taken.
    if (!is_valid_attachment_task_id(task_id)) return std::unexpected(DbError::invalid("invalid task_id"));
    return db.with_lock([&](Session& s) {
        return s.query_list(std::string(kSelectAttachment) + " WHERE task_id = ?1 ORDER BY uploaded_at ASC",
                            task_attachment_from_row, task_id);
    });
}

DbResult<TaskAttachment> task_attachments_upload(db::Db& db, const DataDirResolver& data_dir,
                                                 const UploadTaskAttachmentInput& input, const store::Clock& now) {
    // The id becomes a folder name in prepare_task_folder, which relies on this check having
    // passed.
    if (!is_valid_attachment_task_id(input.task_id)) return std::unexpected(DbError::invalid("invalid task_id"));
    auto filename = clean_attachment_filename(input.filename);
    if (!filename) return std::unexpected(std::move(filename.error()));
    // The size is known once the text is checked, so an oversized payload is
    // refused without decoding it.
    auto size = base64_decoded_size(input.data_base64);
    if (!size) return std::unexpected(DbError::invalid("invalid base64 payload: " + size.error()));
    // Exactly 26,214,400 decoded bytes still pass; one more is refused.
    if (*size > kAttachmentMaxBytes)
        return std::unexpected(DbError::invalid("attachment exceeds 25 MB limit (" + std::to_string(*size) + " bytes)"));
    auto bytes = base64_decode(input.data_base64);
    if (!bytes) return std::unexpected(DbError::invalid("invalid base64 payload: " + bytes.error()));

    // A new id starts the stored name, so uploading the same file name twice for a task gives two
    // separate files.
    const std::string id = store::new_prefixed_id(kAttachmentIdPrefix);
    auto dir = data_dir();
    if (!dir) return std::unexpected(DbError::io("app_local_data_dir: " + dir.error()));
    auto folder = prepare_task_folder(*dir, input.task_id);
    if (!folder) return std::unexpected(std::move(folder.error()));
    const fs::path file = *folder / (id + "-" + *filename);
    if (auto written = write_attachment_file(file, *bytes); !written) return std::unexpected(std::move(written.error()));

    // The size is that of the decoded bytes, and the path is the task folder as built, not its
    // canonical form. minio_key starts out absent.
    TaskAttachment row{id,
                       input.task_id,
                       *filename,
                       input.mime_type,
                       static_cast<std::int64_t>(bytes->size()),
                       file.string(),
                       std::nullopt,
                       now()};
    auto inserted = db.with_lock([&](Session& s) {
        return s.execute(
            "INSERT INTO task_attachments (id, task_id, filename, mime_type, size_bytes, local_path, minio_key, "
            "uploaded_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
            row.id, row.task_id, row.filename, row.mime_type, row.size_bytes, row.local_path, row.minio_key,
            row.uploaded_at);
    });
    // The removal ignores its own failure so that the caller sees the insert's error.
    if (!inserted) {
        std::error_code ignored;
        fs::remove(file, ignored);
        return std::unexpected(std::move(inserted.error()));
    }
    // The answer is the record built above, not one read back from the table.
    return row;
}

std::expected<void, std::string> task_attachments_open(db::Db& db, std::string_view id, const PathOpener& open) {
    auto found = db.with_lock([&](Session& s) -> DbResult<TaskAttachment> {
        auto row = s.query_optional(std::string(kSelectAttachment) + " WHERE id = ?1", task_attachment_from_row, id);
        if (!row) return std::unexpected(std::move(row.error()));
        // The query succeeded but matched no row, which is a different case from the query error
        // above.
        if (!*row) return std::unexpected(attachment_not_found(id));
        return std::move(**row);
    });
    // The opener reports plain texts, so the database error is flattened to one here as well.
    if (!found) return std::unexpected(found.error().display());
    if (!found->local_path) return std::unexpected("attachment " + std::string(id) + " has no local copy");
    return open(*found->local_path);
}

DbResult<void> task_attachments_delete(db::Db& db, std::string_view id) {
    // Lookup and deletion share one hold of the lock, so the path returned belongs to the row that
    // was deleted.
    auto path = db.with_lock([&](Session& s) -> DbResult<std::optional<std::string>> {
        // The result nests two optionals: the outer one is empty when there is no such row, the
        // inner one when the row has no local_path.
        auto row = s.query_optional("SELECT local_path FROM task_attachments WHERE id = ?1",
                                    [](Row& r) { return r.opt_text(0); }, id);
        if (!row) return std::unexpected(std::move(row.error()));
        if (!*row) return std::unexpected(attachment_not_found(id));
        auto deleted = s.execute("DELETE FROM task_attachments WHERE id = ?1", id);
        if (!deleted) return std::unexpected(std::move(deleted.error()));
        if (*deleted == 0) return std::unexpected(attachment_not_found(id));
        return std::move(**row);
    });
    if (!path) return std::unexpected(std::move(path.error()));
    // A row without a local path has no file to remove. The task's folder stays, even when this
    // was its last file.
    if (*path) {
        std::error_code ignored;
        fs::remove(fs::path(**path), ignored);
    }
    return {};
}

}  // namespace quellorn::tasks
