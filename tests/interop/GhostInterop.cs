// The ghost record as the managed runtime's own formatter writes and reads it.
// The game's file must be interchangeable with this program's:
//   GhostInterop write OUT SCRIPT [untyped]   builds a record from SCRIPT, writes it to OUT, prints it
//   GhostInterop read IN                      reads IN and prints it
// SCRIPT lines: "G RoundIndex" adds a game at the back of the queue, "R Index" a round to the last
// game, "S SpawnTime SpawnLevel" a spawn to the last round, "D" dequeues the front game (to move the
// queue's ring), "C cap" gives the next game a round list of that initial capacity, "NG" sets the last
// game's round list to null and "NR" the last round's spawn list.
// Printed form: one JSON line with the members' names.
using System;
using System.Collections.Generic;
using System.IO;
using System.Reflection;
using System.Runtime.Serialization.Formatters;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

[assembly: AssemblyVersion("1.0.0.0")]

[Serializable]
public class FakePlayer {
  public Queue<SpawnSeris> SpawnRecord = new Queue<SpawnSeris>();
}

[Serializable]
public class SpawnSeris {
  public int RoundIndex;
  public List<RoundSpawnData> RoundSpawnDataList = new List<RoundSpawnData>();
}

[Serializable]
public class RoundSpawnData {
  public int Index;
  public List<SpawnData> SpawnDataList = new List<SpawnData>();
}

[Serializable]
public class SpawnData {
  public int SpawnTime;
  public int SpawnLevel;
}

public static class GhostInterop {
  static string Json(FakePlayer p) {
    var sb = new StringBuilder();
    sb.Append("{\"SpawnRecord\":[");
    bool firstGame = true;
    foreach (var g in p.SpawnRecord) {
      if (!firstGame) sb.Append(',');
      firstGame = false;
      sb.Append("{\"RoundIndex\":").Append(g.RoundIndex).Append(",\"RoundSpawnDataList\":[");
      for (int r = 0; g.RoundSpawnDataList != null && r < g.RoundSpawnDataList.Count; r++) {
        var round = g.RoundSpawnDataList[r];
        if (r > 0) sb.Append(',');
        sb.Append("{\"Index\":").Append(round.Index).Append(",\"SpawnDataList\":[");
        for (int s = 0; round.SpawnDataList != null && s < round.SpawnDataList.Count; s++) {
          var d = round.SpawnDataList[s];
          if (s > 0) sb.Append(',');
          sb.Append("{\"SpawnTime\":").Append(d.SpawnTime).Append(",\"SpawnLevel\":").Append(d.SpawnLevel).Append('}');
        }
        sb.Append("]}");
      }
      sb.Append("]}");
    }
    sb.Append("]}");
    return sb.ToString();
  }

  static FakePlayer Build(string script) {
    var p = new FakePlayer();
    SpawnSeris game = null;
    RoundSpawnData round = null;
    int nextCapacity = -1;
    foreach (var raw in File.ReadAllLines(script)) {
      var f = raw.Split(new[] {' '}, StringSplitOptions.RemoveEmptyEntries);
      if (f.Length == 0) continue;
      switch (f[0]) {
        case "G":
          game = new SpawnSeris();
          game.RoundIndex = int.Parse(f[1]);
          if (nextCapacity >= 0) game.RoundSpawnDataList = new List<RoundSpawnData>(nextCapacity);
          nextCapacity = -1;
          p.SpawnRecord.Enqueue(game);
          break;
        case "R":
          round = new RoundSpawnData();
          round.Index = int.Parse(f[1]);
          game.RoundSpawnDataList.Add(round);
          break;
        case "S":
          var d = new SpawnData();
          d.SpawnTime = int.Parse(f[1]);
          d.SpawnLevel = int.Parse(f[2]);
          round.SpawnDataList.Add(d);
          break;
        case "D":
          p.SpawnRecord.Dequeue();
          break;
        case "NG":
          game.RoundSpawnDataList = null;
          break;
        case "NR":
          round.SpawnDataList = null;
          break;
        case "C":
          nextCapacity = int.Parse(f[1]);
          break;
        default:
          throw new Exception("bad script line: " + raw);
      }
    }
    return p;
  }

  public static int Main(string[] args) {
    try {
      var formatter = new BinaryFormatter();
      if (args.Length >= 3 && args[0] == "write") {
        if (args.Length > 3 && args[3] == "untyped") formatter.TypeFormat = FormatterTypeStyle.TypesWhenNeeded;
        var record = Build(args[2]);
        using (var stream = File.Create(args[1])) formatter.Serialize(stream, record);
        Console.WriteLine(Json(record));
        return 0;
      }
      if (args.Length == 2 && args[0] == "read") {
        object root;
        using (var stream = File.OpenRead(args[1])) root = formatter.Deserialize(stream);
        var record = root as FakePlayer;
        if (record == null) {
          Console.Error.WriteLine("root is not a FakePlayer");
          return 3;
        }
        Console.WriteLine(Json(record));
        return 0;
      }
      Console.Error.WriteLine("usage: GhostInterop write OUT SCRIPT [untyped] | read IN");
      return 2;
    } catch (Exception e) {
      Console.Error.WriteLine(e.GetType().Name + ": " + e.Message);
      return 1;
    }
  }
}
