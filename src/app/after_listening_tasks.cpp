#include "app/after_listening_tasks.h"

#include "server/server.h"

std::vector<AfterListeningTask> afterListeningTasks(Server& server) {
  return {
      // Its first run writes what fell due while the program was closed. The
      // dates it records keep any date from being written twice, whoever runs
      // meanwhile; a page opened at once shows those entries a moment later.
      // When the program is asked to end first, the writer stays stopped.
      {"lançamentos recorrentes",
       [&server]() -> Result<> {
         server.GeradorRecorrencias.start();
         return {};
       }},
      // The entries' kept totals against the entries, rebuilt when another
      // program's writes left them out of step; then once a day.
      {"conferência dos totais",
       [&server]() -> Result<> {
         server.ConferenciaTotais.start();
         return {};
       }},
  };
}
