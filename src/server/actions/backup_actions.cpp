/*
 * Runs the backup page's actions whose form flag is set and reports the tab to show with either
 * success markup or an error text. The flags are tested one after another, not as alternatives, so
 * if several are set each action runs and the last one decides the answer. currentFolder is both
 * input and output: a folder chosen by an earlier action is used by the later ones and reaches the
 * caller.
 */
#include "server/actions/backup_actions.h"

#include <fmt/format.h>

#include "core/html_text.h"
#include "core/strings.h"
#include "i18n/dictionary.h"
#include "i18n/format.h"
#include "http/helpers.h"

namespace {

// Only the exact text "1" counts as set.
bool flag(const http::Request& req, const char* field) { return http::formValue(req, field) == "1"; }

// The shield line naming the safety backup, under every repair message.
std::string safetyLine(const std::string& lang, const std::string& backup) {
  return "<br><small style='color: #047857;'><i class='fa-solid fa-shield-halved'></i> " +
         html::escape(i18n::T(lang, "repair_safety_backup")) + " <code>" + html::escape(backup) + "</code></small>";
}

// Escapes its argument, so callers pass plain text; escaping it beforehand would show the entities
// on the page.
std::string strong(const std::string& text) { return "<strong>" + html::escape(text) + "</strong>"; }

}  // namespace

BackupActionResult runBackupActions(BackupRepository& repo, const http::Request& req, const std::string& lang,
                                    std::string& currentFolder, const std::string& defaultFolder) {
  BackupActionResult out;
  auto succeed = [&](const char* tab, std::string markup) {
    // Replaces all three fields, so a success also wipes the error of an earlier action, and
    // failWith does the reverse.
    out = {tab, std::move(markup), ""};
  };
  // Unlike the markup of succeed, this text is stored unescaped.
  auto failWith = [&](const char* tab, std::string text) { out = {tab, "", std::move(text)}; };
  auto T = [&](const char* key, const std::map<std::string, std::string>& params = {}) {
    return i18n::T(lang, key, params);
  };

  if (flag(req, "excluir_backup")) {
    if (repo.DeleteBackup(currentFolder, http::formValue(req, "arquivo_backup")))
      succeed("backup", html::escape(T("backup_deleted_success")));
    else
      failWith("backup", T("backup_delete_error"));
  }
  if (flag(req, "salvar_pasta")) {
    std::string folder = str::trim(http::formValue(req, "pasta_destino"));
    // A blank field means going back to the default folder.
    if (folder.empty()) folder = defaultFolder;
    if (auto saved = repo.SetBackupFolder(folder); !saved) {
      failWith("backup", saved.error().message);
    } else {
      // Changed only once the setting is stored, so after a failure the later actions keep using
      // the old folder.
      currentFolder = folder;
      succeed("backup", html::escape(T("backup_folder_saved")));
    }
  }
  if (flag(req, "executar_backup")) {
    std::string folder = str::trim(http::formValue(req, "pasta_destino"));
    // A blank field keeps the current folder here, unlike the save action above.
    if (!folder.empty()) {
      (void)repo.SetBackupFolder(folder);
      // Set whether or not the setting could be stored, so the copy goes to the folder typed in
      // the form.
      currentFolder = folder;
    }
    if (auto copy = repo.CreateBackupInFolder(currentFolder); !copy)
      failWith("backup", T("backup_error_execution", {{"msg", copy.error().message}}));
    else
      succeed("backup", html::escape(T("backup_success") + " " +
                                     T("backup_generated_file", {{"file", copy->Nome}, {"size", i18n::FormatBytes(lang, copy->Tamanho)}})));
  }
  if (flag(req, "executar_restauracao")) {
    std::string name = str::trim(http::formValue(req, "arquivo_backup"));
    // An empty name is answered here and does not reach the repository.
    if (name.empty()) {
      failWith("restore", T("restore_error_no_file_selected"));
    } else if (auto safety = repo.RestoreBackupFile(currentFolder, name); !safety) {
      failWith("restore", safety.error().message);
    } else {
      // The result of the restore is the name of the safety copy, shown so that the user can find
      // the earlier data again.
      succeed("restore", strong(T("restore_success", {{"file", name}})) +
                             "<br><span style='display: inline-flex; align-items: center; gap: 6px; margin-top: 4px;'>"
                             "<i class='fa-solid fa-shield-halved' style='color: #16a34a;'></i> " +
                             html::escape(T("restore_safety_created")) + " <code>" + html::escape(*safety) +
                             "</code></span>");
    }
  }
  if (flag(req, "acao_otimizar")) {
    if (auto r = repo.OptimizeDatabase(currentFolder); !r) {
      failWith("repair", T("repair_opt_error") + " " + r.error().message);
    } else {
      // The file may come out larger: 10 MB before and 12 MB after would give -2 MB, which is
      // shown as 0.
      std::int64_t saved = std::max<std::int64_t>(0, r->TamanhoAntes - r->TamanhoDepois);
      succeed("repair", strong(T("repair_opt_done")) + " " +
                            html::escape(T("repair_space_saved", {{"size", i18n::FormatBytes(lang, saved)}})) + safetyLine(lang, r->Backup));
    }
  }
  if (flag(req, "acao_limpar_locks")) {
    if (auto r = repo.ClearLocks(currentFolder); !r) {
      failWith("repair", T("repair_locks_error") + " " + r.error().message);
    } else {
      std::string markup = strong(T("repair_locks_done"));
      // The list is added only when something was removed, which avoids a label with nothing after
      // it.
      if (!r->Removidos.empty())
        markup += "<br><small>" + html::escape(T("repair_locks_cleaned") + " " + str::join(r->Removidos, ", ")) +
                  "</small>";
      succeed("repair", markup + safetyLine(lang, r->Backup));
    }
  }
  if (flag(req, "acao_reconstruir")) {
    // Here the result is the backup's name itself, while the other two repairs return a structure
    // with a Backup field.
    if (auto r = repo.RebuildDatabase(currentFolder); !r)
      failWith("repair", T("repair_rebuild_error") + " " + r.error().message);
    else
      succeed("repair", strong(T("repair_rebuild_done")) + safetyLine(lang, *r));
  }
  // With no flag set this is still the default-constructed result.
  return out;
}
